Oil-water flood: water at 1e-6 m3/s into a row of 50 cells of oil at Sw 0.15
Brisol test job: two-phase flow
         1         1        50         1         1
 11 12  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         1         1(50I3)                       3
  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1 -1
   -999.99
         0    0.5000
 3.600E+04        20     1.000
