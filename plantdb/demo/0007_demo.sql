-- Demo products' EAN-13 codes with their right check digits (the first demo data had wrong ones, and the
-- carton layout prints the code as the GTIN of its GS1-128 bar code). A demo database made before gets them
-- here; a product whose code was changed by hand is left alone.

UPDATE zorva_ven.produto SET codigo_ean13 = '7891234500014' WHERE sequencial_produto = 1 AND codigo_ean13 = '7891234500017';
UPDATE zorva_ven.produto SET codigo_ean13 = '7891234500021' WHERE sequencial_produto = 2 AND codigo_ean13 = '7891234500024';
UPDATE zorva_ven.produto SET codigo_ean13 = '7891234500038' WHERE sequencial_produto = 3 AND codigo_ean13 = '7891234500031';
UPDATE zorva_ven.produto SET codigo_ean13 = '7891234500045' WHERE sequencial_produto = 4 AND codigo_ean13 = '7891234500048';
