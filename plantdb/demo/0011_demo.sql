-- Demo confirmation: print dates up to two days before or after today.

UPDATE zorva_pcp.parametros SET dias_limite_producao = 2 WHERE codigo_empresa = 1;
UPDATE zorva_ven.produto SET imprimir_etiqueta_producao = 1;
