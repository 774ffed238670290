-- The export item of the deboning order (1002, lot 4723, which checks the pieces) packs 1 to 4 pieces a box.
UPDATE zorva_pcp.item_tabela_pcp SET qtd_minima_pecas = 1, qtd_maxima_pecas = 4 WHERE id_item_tabela_pcp = 2;
-- The carcass line's order item takes the carcass lot (origin T), as every demo order item has its lot.
UPDATE zorva_pcp.item_tabela_pcp SET id_parametro_lote = 16 WHERE id_item_tabela_pcp = 7;
