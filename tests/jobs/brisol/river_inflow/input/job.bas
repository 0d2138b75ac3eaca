Inflow through a river in column 1, outlet through a boundary in column 11
Brisol test job: one layer, confined, 10 m thick, one tracer
         1         1        11         1         1
 11  0  0 14  0  0 17  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         1         1(11I3)                       3
  1  1  1  1  1  1  1  1  1  1  1
   -999.99
         1       1.0(11F8.2)                     3
   19.17   18.33   17.50   16.67   15.83   15.00   14.17   13.33   12.50   11.67   10.83
  160000.0        64       1.0
