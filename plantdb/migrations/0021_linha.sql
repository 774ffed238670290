-- Plant database, version 21: the company's default production order. The station's product search offers the
-- products of this order besides those of the line's active orders.
ALTER TABLE zorva_pcp.parametros ADD COLUMN id_tabela_pcp NUMERIC(10);
