Brisol test job: one layer, one row of 5 cells of 1 m
Liquid at rest between two equal fixed heads, one tracer, mobile and immobile water
         1         1         5         1         4
 11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         1         1(161I3)                        3
 -1  1  1  1 -1
   -999.99
         1       1.0(161F8.3)                      3
  10.000  10.000  10.000  10.000  10.000
      60.0        60       1.0
