-- Demo plant, version 19: pre-labels of the deboning line's boxes of PICANHA (1001) on the daily order 101, read as
-- 000001001 + the pre-label number in ten digits + three filler digits + the pieces, e.g.
-- 000001001000000000100012 (pre-label 1, 12 pieces).
INSERT INTO zorva_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, pecas, amostra,
                                    id_tabela_pcp, id_alfa) VALUES
  (1, 1, 1, 12, 'N', 101, 'PA00001'),
  (2, 1, 1, 11, 'N', 101, 'PA00002'),
  (3, 1, 1, 10, 'N', 101, 'PA00003');
