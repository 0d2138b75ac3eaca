Drains over a falling boundary head
Brisol test job: one layer, confined
         1         1        10         3         1
 11  0 13  0  0  0 17  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         0         1                             3
   -999.99
         0     0.000                             3
   50000.0         4       1.0
   50000.0         4       1.0
   50000.0         4       1.0
