-- Plant database, version 13: a line says how the product to produce is identified ('B': by its bar code,
-- read by the line's reader) in a text column, as the station reads it.

-- @pg
ALTER TABLE zorva_pcp.linha_producao ALTER COLUMN identifica_produto_produzir DROP DEFAULT;
ALTER TABLE zorva_pcp.linha_producao ALTER COLUMN identifica_produto_produzir TYPE VARCHAR(1)
  USING CASE WHEN identifica_produto_produzir = 0 THEN NULL ELSE identifica_produto_produzir::varchar END;
-- @sqlite
UPDATE zorva_pcp.linha_producao SET identifica_produto_produzir = NULL WHERE identifica_produto_produzir = 0;
-- @all
