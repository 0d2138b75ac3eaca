Water flood: water at a fixed 20 m head enters a row at residual water
Brisol test job: one layer, 10 m cells, fixed-pressure end cells
         1         1        11         1         1
 11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         1         1(11I3)                       3
 -1  1  1  1  1  1  1  1  1  1 -1
   -999.99
         1       1.0(11F6.1)                     3
  20.0   5.0   5.0   5.0   5.0   5.0   5.0   5.0   5.0   5.0   5.0
    1.0E06        20       1.3
