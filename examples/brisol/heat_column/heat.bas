Brisol example: one layer, one row of five cells, heat transport
Liquid flow between two fixed heads, one tracer
         1         1         5         1         4
 11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         1         1(5I3)                        3
 -1  1  1  1 -1
   -999.99
         1       1.0(5F8.2)                      3
   10.00    9.90    9.80    9.70    9.50
     100.0         1       1.0
