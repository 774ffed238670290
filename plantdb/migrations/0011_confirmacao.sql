-- Plant database, version 11: what the weighing confirmation reads. The company's print-date window (days
-- before and after today), whether a product's production labels are printed, an order item's second
-- layout, and the raw-material receipt an order was opened for.

ALTER TABLE zorva_pcp.parametros ADD COLUMN dias_limite_producao NUMERIC(5);
ALTER TABLE zorva_ven.produto ADD COLUMN imprimir_etiqueta_producao NUMERIC(1) DEFAULT 1;
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN id_layout_exp_secundario NUMERIC(10);
ALTER TABLE zorva_pcp.ordem_producao ADD COLUMN id_recepcao_produto NUMERIC(10);
ALTER TABLE zorva_pcp.ordem_producao ADD COLUMN id_recepcao_item_rastreado NUMERIC(10);
