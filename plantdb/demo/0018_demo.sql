-- Demo plant, version 18: the daily deboning order is produced for a customer's contract (its balance window
-- shows both), and one weighing may print at most 50 identical labels.
INSERT INTO zorva_fin.cliente (codigo_cliente, razao_social) VALUES (501, 'FRIGORÍFICO CLIENTE EXEMPLO LTDA');
INSERT INTO zorva_pcp.contrato (id_contrato, descricao, codigo_cliente) VALUES (31, 'CONTRATO CORTES 2026', 501);
UPDATE zorva_pcp.tabela_pcp SET id_contrato = 31 WHERE id_tabela_pcp = 101;
UPDATE zorva_pcp.parametros SET quantidade_max_etiq_multipla = 50 WHERE codigo_empresa = 1;
