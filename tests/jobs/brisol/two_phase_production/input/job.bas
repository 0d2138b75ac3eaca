Two-phase production well: -2e-6 m3/s from a closed row of 30 cells at Sw 0.5
Brisol test job: two-phase flow
         1         1        30         1         1
 11 12  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         0         1
   -999.99
         0    5.0000
 1.000E+06        20     1.300
