-- Plant database, version 19: pre-labels. A pre-label is printed for a box at the boxing step (its product, its
-- number and its pieces, the order it was boxed for, and whether a sample of it is to be collected); the station
-- reads it before the box is weighed and records it with the box in the automatic-production log. On lines
-- that use alphanumeric pre-labels a pre-label is also found by its key.
CREATE TABLE zorva_pcp.pre_etiqueta (
  id_pre_etiqueta     NUMERIC(12) PRIMARY KEY,
  id_linha_producao   NUMERIC(10),
  sequencial_produto  NUMERIC(10) NOT NULL,
  pecas               NUMERIC(6),
  amostra             VARCHAR(1) DEFAULT 'N',
  data_coleta_amostra TIMESTAMP,
  id_tabela_pcp       NUMERIC(10),
  id_alfa             VARCHAR(10)
);
CREATE INDEX pre_etiqueta_alfa_ix ON zorva_pcp.pre_etiqueta (id_alfa);
CREATE INDEX producao_automatica_pre_ix ON zorva_pcp.producao_automatica (id_pre_etiqueta);
