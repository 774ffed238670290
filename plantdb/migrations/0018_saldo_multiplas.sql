-- Plant database, version 18: the production balance of an order (its contract and the contract's customer)
-- and the company's limit of identical labels printed from one weighing.

-- ---- customers and contracts ---------------------------------------------------------------------------------
CREATE TABLE zorva_fin.cliente (
  codigo_cliente NUMERIC(10) PRIMARY KEY,
  razao_social   VARCHAR(100) NOT NULL
);
CREATE TABLE zorva_pcp.contrato (
  id_contrato    NUMERIC(10) PRIMARY KEY,
  descricao      VARCHAR(100),
  codigo_cliente NUMERIC(10)
);
-- The contract an order is produced for (none: an order for stock).
ALTER TABLE zorva_pcp.tabela_pcp ADD COLUMN id_contrato NUMERIC(10);

-- ---- multiple labels -----------------------------------------------------------------------------------------
-- The most identical labels one weighing may print (0 or none: no limit, and no quantity proposed).
ALTER TABLE zorva_pcp.parametros ADD COLUMN quantidade_max_etiq_multipla NUMERIC(6) DEFAULT 0;
