-- Plant database, version 12: what the station reads to choose the production order and its item for a
-- product, and the lots of a box: the item's slaughter-date and pallet settings, production control, the
-- production lots' rules and users, the right to change the lot, the slaughter lots registered as raw
-- material of an order, and destinations that want the slaughter lot on the label. (The order's operation
-- and slaughter-lot flag, the item's unit, lot and slaughter date, the lot's company, description,
-- operation and piece check, and the products' EAN codes come with version 10.) Indexes serve the
-- statements the station runs on every product entered (the production summary, the produced quantity of
-- an item and the lots of the last box).

-- ---- order items ------------------------------------------------------------------------------------------------
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN imprimir_data_abate_reprocesso NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN imprime_etiqueta_pallet NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN id_layout_etiqueta_pallet NUMERIC(10);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN quantidade_produzida_pallet NUMERIC(14,3);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN unidade_produzida_pallet VARCHAR(1);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN pallet_distinto NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN enderecar_automaticamente NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN id_endereco_almoxarifado NUMERIC(10);
CREATE INDEX item_tabela_pcp_produto_ix ON zorva_pcp.item_tabela_pcp (sequencial_produto, situacao);

-- Under production control only orders started and running (or paused) take boxes.
ALTER TABLE zorva_pcp.parametros ADD COLUMN utiliza_controle_producao NUMERIC(1) DEFAULT 0;

-- ---- production lots: their rules -------------------------------------------------------------------------------
ALTER TABLE zorva_pcp.parametro_lote ADD COLUMN valida_peso NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.parametro_lote ADD COLUMN amostra NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.parametro_lote ADD COLUMN sobra_producao NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.parametro_lote ADD COLUMN retorno_materia_prima NUMERIC(1) DEFAULT 0;

-- The users allowed to use a lot.
CREATE TABLE zorva_pcp.parametro_lote_usuario (
  id_parametro_lote NUMERIC(10) NOT NULL,
  usuario           VARCHAR(30) NOT NULL,
  PRIMARY KEY (id_parametro_lote, usuario)
);
CREATE INDEX parametro_lote_usuario_ix ON zorva_pcp.parametro_lote_usuario (usuario);

-- The employee's right to change the lot of the next boxes, and whether a password is asked for it.
ALTER TABLE zorva_rh.funcionario ADD COLUMN permite_alterar_lote_imp_eqta NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_rh.funcionario ADD COLUMN solicita_senha_altera_lote NUMERIC(1) DEFAULT 0;

-- ---- slaughter lots ----------------------------------------------------------------------------------------------
-- The slaughter lots registered as raw material of an order's production orders.
CREATE TABLE zorva_pcp.ordem_producao_lote (
  id_ordem_producao NUMERIC(10) NOT NULL,
  id_lote_abate     NUMERIC(10) NOT NULL,
  PRIMARY KEY (id_ordem_producao, id_lote_abate)
);
CREATE INDEX ordem_producao_tabela_ix ON zorva_pcp.ordem_producao (id_tabela_pcp);

-- Destinations whose labels carry the slaughter lot.
ALTER TABLE zorva_pec.destino_abate ADD COLUMN lote_abate_testeira NUMERIC(1) DEFAULT 0;

-- ---- boxes: what the station reads of an order's boxes on every product entered ----------------------------------
-- The production summary of a terminal: its newest boxes read from the end of the index.
CREATE INDEX lote_entrada_resumo_ix ON zorva_pcp.lote_entrada (id_tabela_pcp, nome_terminal, data_etiqueta, id_lote_entrada);
-- The produced quantity of an item (weight or count of production boxes), read from the index alone.
CREATE INDEX lote_entrada_item_producao_ix ON zorva_pcp.lote_entrada (id_item_tabela_pcp, producao, peso);
-- The last box of a product in an order.
CREATE INDEX lote_entrada_ordem_produto_ix ON zorva_pcp.lote_entrada (id_tabela_pcp, sequencial_produto, id_lote_entrada);
