Closed gas box: 2 bar against 1 bar
Brisol test job: one layer, 10 m cells, no flow boundaries
         1         1        11         1         1
 11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         1         1(11I3)                       3
  1  1  1  1  1  1  1  1  1  1  1
   -999.99
         0      10.0
    1.0E06        20       1.3
