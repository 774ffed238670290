-- What the roles of the plant database may write on PostgreSQL: the one list of the station's and the
-- supervisor's writes. Applied after every upgrade (zorva-plantdb create or upgrade), after every right of
-- the roles has been taken away and these given again:
--
--   zorva_estacao     the station. Reads every table and view of the plant schemas, takes sequence values
--                     (nextval and currval; never setval), runs the plant's routines, and writes only what
--                     is granted below.
--   zorva_supervisor  a supervisor or administrator; a station as well. Also writes users' rights, layouts,
--                     products and settings.
--   zorva_user        the application role the module enables on a connection of its own: a station.
--
-- The schemas, their objects and the schema version belong to the owner, the user who runs zorva-plantdb.
-- A table the station starts writing (or a column it starts changing) gets its line here in the same change
-- that makes the station write it; a new table is readable without one.

-- ---- the station ---------------------------------------------------------------------------------------------
-- Box rows: recorded, removed when their label could not be printed (only by the user who recorded them, see
-- version 14), and their marks changed; the number, product and weight of a recorded box never change.
GRANT INSERT, DELETE ON zorva_pcp.lote_entrada TO zorva_estacao;
GRANT UPDATE (reprocessamento, cancelado, segunda_via, estorno, id_motivo_estorno, data_estorno, usuario_estorno,
              id_pallet, etiqueta_impressa)
  ON zorva_pcp.lote_entrada TO zorva_estacao;
-- The side rows of a box, written and removed with it.
GRANT INSERT, UPDATE, DELETE ON zorva_pcp.lote_entrada_lote_abate TO zorva_estacao;
GRANT INSERT, DELETE ON zorva_pcp.lote_entrada_processo TO zorva_estacao;
GRANT INSERT ON zorva_pcp.lote_entrada_cancelado TO zorva_estacao;
GRANT INSERT, DELETE ON zorva_pcp.conta_corrente_lote TO zorva_estacao;
GRANT INSERT, DELETE ON zorva_pcp.producao_automatica TO zorva_estacao;
-- A reversed box's automatic-production log says so.
GRANT UPDATE (id_lote_entrada, mensagem_erro) ON zorva_pcp.producao_automatica TO zorva_estacao;
GRANT UPDATE (id_lote_entrada) ON zorva_pcp.etiqueta_interna TO zorva_estacao;
GRANT UPDATE (id_lote_entrada) ON zorva_pcp.item_prateleira TO zorva_estacao;
-- Pallets: opened, closed, discarded and reopened by the station, and stored at a warehouse address when closed.
GRANT INSERT ON zorva_pcp.pallet TO zorva_estacao;
GRANT UPDATE (situacao, id_endereco_almoxarifado, id_camara, data_alocacao, usuario_alocacao)
  ON zorva_pcp.pallet TO zorva_estacao;
-- Second copies, and the printed marks of slaughter records.
GRANT INSERT ON zorva_pcp.segunda_via TO zorva_estacao;
GRANT UPDATE (imprimiu, segunda_via, usuario_segunda_via) ON zorva_pec.registro_abate TO zorva_estacao;
-- An order item's state (closed when produced) and its production lot.
GRANT UPDATE (situacao, id_parametro_lote) ON zorva_pcp.item_tabela_pcp TO zorva_estacao;
-- The printer port the login stores for its station, and the serial port detected for a scale.
GRANT UPDATE (porta_impressora_1) ON zorva_pcp.parametro_balanca TO zorva_estacao;
GRANT UPDATE (porta) ON zorva_pcp.parametro_balanca_item TO zorva_estacao;
-- Session rows (the host's parameters, IN lists, accounting inconsistencies): each session reaches only its
-- own rows (row-level security on the server process, see version 14).
GRANT INSERT, UPDATE, DELETE
  ON zorva.zorva_session, zorva.zorva_session_dados, zorva.clausula_in, zorva.clausula_in_dados,
     zorva_fis.inconsistencia_pendente, zorva_fis.inconsistencia_pendente_dados,
     zorva_fis.inconsistencia_contabilizacao, zorva_fis.inconsistencia_contabilizacao_dados
  TO zorva_estacao;

-- Graphic files sent to a printer are logged.
GRANT INSERT ON zorva_pcp.arquivos_grf_impressao TO zorva_estacao;

-- Production stops: a stop opened, taken over by the operator at the station's start, and closed with its reason.
GRANT INSERT ON zorva_pcp.controle_parada_producao TO zorva_estacao;
GRANT UPDATE (operador, data_hora_final, id_categoria_parada_motivo) ON zorva_pcp.controle_parada_producao TO zorva_estacao;

-- ---- the supervisor ------------------------------------------------------------------------------------------
-- Users' rights.
GRANT INSERT, UPDATE, DELETE
  ON zorva.permissao_empresa_usuario, zorva_rh.funcionario, zorva_pcp.usuario_linha_producao,
     zorva_pcp.parametro_usuario_estorno, zorva_pcp.local_producao_usuario, zorva_pcp.parametro_lote_usuario
  TO zorva_supervisor;
-- Layouts.
GRANT INSERT, UPDATE, DELETE ON zorva_ven.layout_exp, zorva_ven.layout_exp_registro, zorva_ven.layout_exp_campo
  TO zorva_supervisor;
-- Graphic packages, their files and the layouts' packages.
GRANT INSERT, UPDATE, DELETE ON zorva_pcp.pacote_grf, zorva_pcp.arquivos_grf, zorva_ven.layout_exp_grf
  TO zorva_supervisor;
-- Products.
GRANT INSERT, UPDATE, DELETE
  ON zorva_ven.produto, zorva_ven.produto_pcp, zorva_ven.produto_ean, zorva_ven.embalagem, zorva_mat.material
  TO zorva_supervisor;
-- Settings: the installation's, the company's, the stations' and their scales', box numbering, messages.
GRANT INSERT, UPDATE, DELETE
  ON zorva.config_zorva, zorva.mensagem_erro, zorva_pcp.parametros, zorva_pcp.parametro_balanca,
     zorva_pcp.parametro_balanca_item, zorva_pcp.balanca, zorva_pcp.parametro_numero_etiqueta
  TO zorva_supervisor;

-- ---- routines that write where the station may not ------------------------------------------------------------
-- They run as the owner, with a search path the caller cannot change, and do only what their text says.
-- A layout's use is recorded on the layout.
ALTER FUNCTION zorva_ven.pkg_layout_exp__setar_data_utilizacao(numeric)
  SECURITY DEFINER SET search_path = pg_catalog, pg_temp;
-- An order closes when the database finds all its items closed.
ALTER FUNCTION zorva_pcp.pkg_tabela_pcp__encerra_ordem_producao(numeric)
  SECURITY DEFINER SET search_path = pg_catalog, pg_temp;
