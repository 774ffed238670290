-- Plant database, version 16: pallets of the production output. A station keeps one open pallet per order
-- item (or per item and station), counts the boxes it links to it, closes it when full or on request, prints
-- its label with the company's homogeneous pallet layout or the item's own, and may store it at a warehouse
-- address of a cold chamber.

-- ---- pallets ----------------------------------------------------------------------------------------------------
ALTER TABLE zorva_pcp.pallet ADD COLUMN data_abertura TIMESTAMP;
ALTER TABLE zorva_pcp.pallet ADD COLUMN usuario_abertura VARCHAR(30);
ALTER TABLE zorva_pcp.pallet ADD COLUMN codigo_almoxarifado NUMERIC(10);
ALTER TABLE zorva_pcp.pallet ADD COLUMN codigo_cliente NUMERIC(10);
ALTER TABLE zorva_pcp.pallet ADD COLUMN id_ordem_venda NUMERIC(10);
ALTER TABLE zorva_pcp.pallet ADD COLUMN desmontar_automatico NUMERIC(1);
ALTER TABLE zorva_pcp.pallet ADD COLUMN id_destino_abate NUMERIC(10);
ALTER TABLE zorva_pcp.pallet ADD COLUMN tipo VARCHAR(1);
ALTER TABLE zorva_pcp.pallet ADD COLUMN tara_pallet NUMERIC(14,3);
ALTER TABLE zorva_pcp.pallet ADD COLUMN tara_rack NUMERIC(14,3);
ALTER TABLE zorva_pcp.pallet ADD COLUMN tara_strech NUMERIC(14,3);
ALTER TABLE zorva_pcp.pallet ADD COLUMN tara_cantoneira NUMERIC(14,3);
ALTER TABLE zorva_pcp.pallet ADD COLUMN id_item_tabela_pcp NUMERIC(10);
ALTER TABLE zorva_pcp.pallet ADD COLUMN origem VARCHAR(1);
ALTER TABLE zorva_pcp.pallet ADD COLUMN nome_terminal VARCHAR(60);
-- The open pallet of an item is looked up for every box.
CREATE INDEX pallet_item_ix ON zorva_pcp.pallet (id_item_tabela_pcp, situacao);
-- A pallet's boxes are counted after every box.
CREATE INDEX lote_entrada_pallet_ix ON zorva_pcp.lote_entrada (id_pallet);

-- ---- warehouse addresses ----------------------------------------------------------------------------------------
CREATE TABLE zorva_mat.endereco_almoxarifado (
  id_endereco_almoxarifado NUMERIC(10) PRIMARY KEY,
  descricao                VARCHAR(60),
  codigo_almoxarifado      NUMERIC(10),
  id_camara                NUMERIC(10)
);

-- ---- the company's pallet layout --------------------------------------------------------------------------------
ALTER TABLE zorva_pcp.parametros ADD COLUMN layout_pallet_homogeneo NUMERIC(10);
