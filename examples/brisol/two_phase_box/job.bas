Two-phase box: gas of 2 bar against 1 bar over water at Sw 0.5
Brisol example: one layer, 10 m cells, no flow boundaries
         1         1        11         1         1
 11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         1         1(11I3)                       3
  1  1  1  1  1  1  1  1  1  1  1
   -999.99
         0      10.0
    1.0E07        30       1.3
