-- Demo station start-up: the company's production parameters (movement types with their species), the
-- livestock parameters, the employees' standard-weight right, reversal rights, industrial containers and a
-- product weighed in one.

INSERT INTO zorva_mat.tipo_movimentacao (codigo_tipo_movimentacao, descricao, codigo_especie) VALUES
  (10, 'ENTRADA DE PRODUÇÃO', 'PRD'),
  (11, 'REPROCESSAMENTO', 'REP'),
  (12, 'RECLASSIFICAÇÃO', 'RCL');

UPDATE zorva_pcp.parametros
   SET producao = 10, reprocessamento = 11, reclassificacao = 12, miudos = 1, desossa = 1, hora_inicio_dia = '06:00',
       limite_tempo_estorno_etiqueta = 30, quantidade_segunda_via = 2, tara_carretilha = 1.2, tara_gancheira = 0.8
 WHERE codigo_empresa = 1;

INSERT INTO zorva_pec.parametros (id_parametros, codigo_empresa, habilitado_ue) VALUES (1, 1, 0);

UPDATE zorva_rh.funcionario SET utiliza_peso_padrao = 0 WHERE username = 'OPERADOR';
UPDATE zorva_rh.funcionario SET utiliza_peso_padrao = 1 WHERE username = 'SUPERVISOR';

INSERT INTO zorva_pcp.parametro_usuario_estorno (codigo_empresa, usuario, tipo_permissao_estorno, forma_leitura)
  VALUES (1, 'OPERADOR', 'U', 'E');

INSERT INTO zorva_pcp.recipiente_industrial (id_recipiente_industrial, codigo, descricao, peso) VALUES
  (1, 1, 'CARRINHO INOX', 18.500),
  (2, 2, 'GANCHEIRA 10 VARAS', 12.000);

UPDATE zorva_ven.produto SET utiliza_recipiente_industrial = 1, tara_vara = 0.350 WHERE sequencial_produto = 4;
