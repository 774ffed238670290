-- Plant database, version 15: acting on boxes already printed (the last label again, a second copy with its
-- reason, a reversal with its reason), the label identification dialog's bar-code layouts, and the printed mark
-- of a box row, by which a station finds at start-up the boxes recorded whose label never reached the printer.

-- ---- reasons ----------------------------------------------------------------------------------------------------
CREATE TABLE zorva_pcp.motivo_estorno_producao (
  id_motivo_estorno NUMERIC(10) PRIMARY KEY,
  descricao         VARCHAR(100) NOT NULL
);
CREATE TABLE zorva_pcp.motivo_segunda_via (
  id_motivo_segunda_via NUMERIC(10) PRIMARY KEY,
  descricao             VARCHAR(100) NOT NULL
);
-- The reason recorded with a reprint of the station's last label (F8), as the last-box reversal has its own.
ALTER TABLE zorva_pcp.parametros ADD COLUMN id_motivo_reimpressao NUMERIC(10);

-- ---- rights -----------------------------------------------------------------------------------------------------
ALTER TABLE zorva_rh.funcionario ADD COLUMN permite_impressao_2_via NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_rh.funcionario ADD COLUMN permite_reimpressao_etiquetas NUMERIC(1) DEFAULT 0;
-- A production supervisor: cancels, at a station's start, a box recorded whose label never reached the printer.
ALTER TABLE zorva_rh.funcionario ADD COLUMN supervisor_producao NUMERIC(1) DEFAULT 0;

-- ---- reversals sent for approval ---------------------------------------------------------------------------------
ALTER TABLE zorva.config_zorva ADD COLUMN utiliza_wf_producao NUMERIC(1);

-- ---- bar-code layouts: a layout is chosen by the length of the text read, its items place the fields -------------
CREATE TABLE zorva_pcp.parametro_codigo_barras (
  id_parametro_codigo_barras NUMERIC(10) PRIMARY KEY,
  descricao                  VARCHAR(60),
  campo_chave                NUMERIC(5) NOT NULL
);
CREATE TABLE zorva_pcp.item_parametro_codigo_barras (
  id_item_parametro_codigo_barras NUMERIC(10) PRIMARY KEY,
  id_parametro_codigo_barras      NUMERIC(10) NOT NULL,
  coluna_relacionada              VARCHAR(40) NOT NULL,
  posicao                         NUMERIC(5) NOT NULL,
  qtd_digitos                     NUMERIC(5) NOT NULL
);
CREATE INDEX item_parametro_codigo_barras_ix
  ON zorva_pcp.item_parametro_codigo_barras (id_parametro_codigo_barras, coluna_relacionada);

-- ---- boxes ------------------------------------------------------------------------------------------------------
-- A blocked box is neither reversed nor shipped.
ALTER TABLE zorva_pcp.lote_entrada ADD COLUMN bloqueado NUMERIC(1) DEFAULT 0;
-- The printed mark: 0 recorded, its label not (yet) taken by the printer; 1 the printer took its label (the
-- last byte written and the connection closed cleanly, or the spooler accepted the job); 2 recorded without a
-- label (its product prints none). A station's label run records its boxes with 0 or 2 and marks them; boxes
-- recorded before this version, or by anything else, count as labelled.
ALTER TABLE zorva_pcp.lote_entrada ADD COLUMN etiqueta_impressa NUMERIC(1) DEFAULT 1;
-- A station's boxes without their label, found at its start.
CREATE INDEX lote_entrada_sem_etiqueta_ix ON zorva_pcp.lote_entrada (nome_terminal, etiqueta_impressa, data_etiqueta);
-- The box a deboning weighing recorded: a box cancelled by an automatic weighing can still be reversed.
ALTER TABLE zorva_pec.pesagem_desossa ADD COLUMN id_lote_entrada NUMERIC(12);
CREATE INDEX pesagem_desossa_caixa_ix ON zorva_pec.pesagem_desossa (id_lote_entrada);
