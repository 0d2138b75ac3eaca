River over a cell below its bottom
Brisol test job: one layer, confined
         1         1         5         2         1
 11  0  0 14  0  0 17  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         0         1                             3
   -999.99
         0    -1.000                             3
   50000.0         4       1.0
   50000.0         4       1.0
