-- Demo plant: one company, a line of each process type (and one with process steps), two users, an
-- active production order per line, a few products. Lines "-- @user NAME PASSWORD [supervisor]" create
-- database users (PostgreSQL roles, members of the station's role and, for a supervisor, of the supervisor's;
-- or the embedded user table); passwords are lower case, as the login types them.

-- @user OPERADOR operador
-- @user SUPERVISOR supervisor supervisor

INSERT INTO zorva_fis.empresa (codigo_empresa, razao_social, nome_fantasia, cnpj)
  VALUES (1, 'Frigorífico Modelo Ltda', 'Frigorífico Modelo', '12.345.678/0001-90');

INSERT INTO zorva.config_zorva (id_config, arquivo_balanca) VALUES (1, NULL);

INSERT INTO zorva.mensagem_erro (id_mensagem_erro, padrao, mensagem) VALUES
  (1, 'unique constraint', 'Registro já cadastrado.'),
  (2, 'UNIQUE constraint failed', 'Registro já cadastrado.'),
  (3, 'violates foreign key constraint', 'Registro relacionado a outro cadastro.'),
  (4, 'FOREIGN KEY constraint failed', 'Registro relacionado a outro cadastro.'),
  (5, 'violates not-null constraint', 'Campo obrigatório não informado.'),
  (6, 'NOT NULL constraint failed', 'Campo obrigatório não informado.');

INSERT INTO zorva_rh.funcionario (id_funcionario, nome, username, imprimir_etiqueta_desossa, imprimir_etiqueta_miudos,
                                  imprimir_etiqueta_tendal, imprimir_etiqueta_embutidos, imprimir_etiq_industrializado)
  VALUES (1, 'Operador de Linha', 'OPERADOR', 1, 1, 1, 0, 0),
         (2, 'Supervisor de Produção', 'SUPERVISOR', 1, 1, 1, 1, 1);

INSERT INTO zorva_pcp.parametros (id_parametros, codigo_empresa, producao_por_local) VALUES (1, 1, 0);

INSERT INTO zorva_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, tipo_processo, ativa,
                                      codigo_almoxarifado_producao, possui_etapas_producao, informar_qtde_pecas)
  VALUES (1, 1, 'DESOSSA 01', 'D', 1, 10, 0, 1),
         (2, 1, 'MIÚDOS 01', 'M', 1, 10, 0, 0),
         (3, 1, 'TENDAL 01', 'T', 1, 10, 0, 0),
         (4, 1, 'EMBUTIDOS 01', 'E', 1, 20, 0, 1),
         (5, 1, 'INDUSTRIALIZADOS 01', 'I', 1, 20, 0, 1),
         (6, 1, 'DESOSSA ETAPAS', 'D', 1, 10, 1, 1);

INSERT INTO zorva_pcp.usuario_linha_producao (id_linha_producao, usuario) VALUES
  (1, 'OPERADOR'), (2, 'OPERADOR'), (3, 'OPERADOR'), (6, 'OPERADOR'),
  (1, 'SUPERVISOR'), (2, 'SUPERVISOR'), (3, 'SUPERVISOR'), (4, 'SUPERVISOR'), (5, 'SUPERVISOR'), (6, 'SUPERVISOR');

INSERT INTO zorva_pcp.processo (id_processo, descricao) VALUES (1, 'CORTE'), (2, 'EMBALAGEM'), (3, 'RESFRIAMENTO');

INSERT INTO zorva_pcp.linha_producao_processo (id_linha_producao_processo, id_linha_producao, id_processo, sequencia,
                                               pesagem_entrada, pesagem_saida, agrupar, imprimir_etiqueta)
  VALUES (1, 6, 1, 1, 'A', 'M', 0, 1),
         (2, 6, 2, 2, 'M', 'M', 0, 1),
         (3, 6, 3, 3, 'A', 'A', 0, 0);

INSERT INTO zorva_pcp.parametro_usuario_estorno (codigo_empresa, usuario, tipo_permissao_estorno, forma_leitura)
  VALUES (1, 'SUPERVISOR', 'T', 'E');

INSERT INTO zorva_pcp.tabela_pcp (id_tabela_pcp, id_linha_producao, descricao, data_programacao, situacao, origem, prioridade)
  VALUES (101, 1, 'OP DESOSSA DIÁRIA', '2026-01-01 00:00:00', 'A', 'D', 1),
         (102, 2, 'OP MIÚDOS DIÁRIA', '2026-01-01 00:00:00', 'A', 'M', 1),
         (103, 3, 'OP TENDAL DIÁRIA', '2026-01-01 00:00:00', 'A', 'T', 1),
         (104, 4, 'OP EMBUTIDOS', '2026-01-01 00:00:00', 'A', 'E', 1),
         (105, 5, 'OP INDUSTRIALIZADOS', '2026-01-01 00:00:00', 'A', 'I', 1),
         (106, 6, 'OP DESOSSA ETAPAS', '2026-01-01 00:00:00', 'A', 'D', 1);

INSERT INTO zorva_pcp.historico_horas_tabela_pcp (id_historico_horas_tabela_pcp, id_tabela_pcp, situacao, data_inicio)
  VALUES (1, 101, 'A', '2026-01-01 06:00:00'), (2, 102, 'A', '2026-01-01 06:00:00'),
         (3, 103, 'A', '2026-01-01 06:00:00'), (4, 104, 'A', '2026-01-01 06:00:00'),
         (5, 105, 'A', '2026-01-01 06:00:00'), (6, 106, 'A', '2026-01-01 06:00:00');

INSERT INTO zorva_ven.layout_exp (id_layout_exp, descricao) VALUES (1, 'CAIXA PADRÃO 100x80');

INSERT INTO zorva_mat.material (codigo_material, descricao) VALUES
  (1, 'CARNE BOVINA DESOSSADA'), (2, 'MIÚDOS BOVINOS'), (3, 'EMBUTIDOS');

INSERT INTO zorva_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, codigo_ean13, peso_liquido, peso_bruto)
  VALUES (1, 1001, 'PICANHA BOVINA RESFRIADA', 1, '7891234500014', 20.000, 20.800),
         (2, 1002, 'CONTRAFILÉ BOVINO RESFRIADO', 1, '7891234500021', 25.000, 25.900),
         (3, 2001, 'FÍGADO BOVINO CONGELADO', 2, '7891234500038', 18.000, 18.600),
         (4, 3001, 'LINGUIÇA TOSCANA 5KG', 3, '7891234500045', 5.000, 5.250);
