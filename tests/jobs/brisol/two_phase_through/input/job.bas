Two-phase through-flow: fixed 2 bar and 1 bar gas at the ends, Sw 0.5
Brisol test job: one layer, 10 m cells, fixed-pressure end cells
         1         1        11         1         1
 11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         1         1(11I3)                       3
 -1  1  1  1  1  1  1  1  1  1 -1
   -999.99
         0      10.0
    1.0E06        20       1.3
