Two-layer aquifer with a drain, two flow barriers and a cell no flow reaches
Brisol example: MODFLOW-88 style flow input
         2         3         5         1         4
 11  0 13  0  0  0  0  0  0  0  0  0  0  0  0 18  0  0  0  0  0  0  0  0
         0         1
         1         1(5I3)                        3
 -1  1  1  1  1
 -1  1  1  1  1
 -1  0  1  1  1
         0         1                             3
   -999.99
         0      12.0                             1
         1       1.0(5F10.0)                     4
      12.0      11.5      11.0      10.5      10.0
      12.0      11.4      10.8      10.3       9.9
      12.0      11.3      10.6      10.1       9.8
     100.0        10       1.2
