Steady row between fixed heads of 20 and 10 m
Brisol test job: one layer, confined, 10 m thick
         1         1        11         1         1
 11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         1         1(11I3)                       3
 -1  1  1  1  1  1  1  1  1  1 -1
   -999.99
         1       1.0(11F8.2)                     3
   20.00   15.00   15.00   15.00   15.00   15.00   15.00   15.00   15.00   15.00   10.00
   10000.0         1       1.0
