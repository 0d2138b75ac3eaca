Transient well in a layer of small storage: Theis
Brisol test job: one layer, confined, closed, seconds
         1       101       101         1         1
 11 12  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         0         1
   -999.99
         0      20.0                            -1
    1000.0        40      1.10
