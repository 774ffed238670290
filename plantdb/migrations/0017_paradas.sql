-- Plant database, version 17: production stops. A station that uses stop control records each stop of its line
-- (asked for by the operator, or after the station stood idle for the company's idle time) as one row, opened
-- when the stop starts and closed with its end and its reason when the operator gives one.

-- Minutes without input after which a station records a stop by itself (null or 0: half a minute).
ALTER TABLE zorva_pcp.parametros ADD COLUMN tempo_ocioso_ctrl_paradas NUMERIC(5);

CREATE TABLE zorva_pcp.categoria_parada (
  id_categoria_parada NUMERIC(10) PRIMARY KEY,
  descricao           VARCHAR(60) NOT NULL
);
CREATE TABLE zorva_pcp.categoria_parada_motivo (
  id_categoria_parada_motivo NUMERIC(10) PRIMARY KEY,
  id_categoria_parada        NUMERIC(10) NOT NULL,
  descricao                  VARCHAR(60) NOT NULL
);
CREATE INDEX categoria_parada_motivo_ix ON zorva_pcp.categoria_parada_motivo (id_categoria_parada);

CREATE TABLE zorva_pcp.controle_parada_producao (
  id_controle_parada_producao NUMERIC(12) PRIMARY KEY,
  id_linha_producao           NUMERIC(10),
  id_tabela_pcp               NUMERIC(10),
  estacao_trabalho            VARCHAR(60) NOT NULL,
  data_hora_inicio            TIMESTAMP NOT NULL,
  operador                    VARCHAR(30),
  origem_parada               NUMERIC(1),
  data_hora_final             TIMESTAMP,
  id_categoria_parada_motivo  NUMERIC(10)
);
-- A station has at most one stop open: the one it shows until the operator gives its reason.
CREATE UNIQUE INDEX controle_parada_producao_aberta_ux
  ON zorva_pcp.controle_parada_producao (estacao_trabalho) WHERE data_hora_final IS NULL;
CREATE SEQUENCE zorva_pcp.sq_controle_parada_producao START WITH 1;

-- The name a station goes by on the stop screen ("Estação de Trabalho").
ALTER TABLE zorva_pcp.parametro_balanca ADD COLUMN nome_alias VARCHAR(60);
