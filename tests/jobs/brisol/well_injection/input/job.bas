A well injecting a tracer in the middle of a row between equal fixed heads
Brisol test job: one layer, confined, 10 m thick, one tracer
         1         1        21         1         4
 11 12  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         1         1(21I3)                       3
 -1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1 -1
   -999.99
         1       1.0(21F8.2)                     3
   10.00   10.00   10.00   10.00   10.00   10.00   10.00   10.00   10.00   10.00   10.00   10.00   10.00   10.00   10.00   10.00   10.00   10.00   10.00   10.00   10.00
      10.0         1       1.0
