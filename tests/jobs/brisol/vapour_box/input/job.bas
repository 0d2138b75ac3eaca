Warm two-phase box: liquid carbon dioxide evaporating into its gas
Brisol test job: one layer of 3 cells of 10 m, no flow boundaries
         1         1         3         1         1
 11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         1         1(3I3)                        3
  1  1  1
   -999.99
         0      10.0
    1.0E05         5       1.0
