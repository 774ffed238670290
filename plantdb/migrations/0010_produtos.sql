-- Plant database, version 10: what product entry reads of a product, its order item and its order: product
-- lines and their origin, the product's EAN codes, standard weight, carcass tares, packaging counts, shelf life
-- and internal-label requirement; the material's blocking history; the order item's piece range, weight limits,
-- packaging tares and dates; the order's operation and sales order; the lot's description and piece check; the
-- destination's piece-control and slaughter-date settings; the employee's right to change the print date.

-- Product lines (sales lines): the origin of the boxes of their products when no order item says otherwise.
CREATE TABLE zorva_ven.linha (
  sequencial_linha NUMERIC(10) PRIMARY KEY,
  descricao        VARCHAR(60) NOT NULL,
  origem           VARCHAR(1)
);

ALTER TABLE zorva_ven.produto ADD COLUMN sequencial_linha NUMERIC(10);
ALTER TABLE zorva_ven.produto ADD COLUMN codigo_barra VARCHAR(30);
-- Standard weight: permitted, and its kind ('A' fixed, 'V' variable within the variation window).
ALTER TABLE zorva_ven.produto ADD COLUMN permite_peso_padrao NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_ven.produto ADD COLUMN tipo_peso_padrao VARCHAR(1);
ALTER TABLE zorva_ven.produto ADD COLUMN valida_producao_peso_padrao NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_ven.produto ADD COLUMN variacao_peso_padrao_minimo NUMERIC(10,3);
ALTER TABLE zorva_ven.produto ADD COLUMN variacao_peso_padrao_maximo NUMERIC(10,3);
ALTER TABLE zorva_ven.produto ADD COLUMN especie_volume VARCHAR(10);
-- Carcass products ('CCO': carcass with bone) hang on a trolley, and on a hanger when they use one; a tare
-- above zero here replaces the company's.
ALTER TABLE zorva_ven.produto ADD COLUMN tipo_classificacao VARCHAR(5);
ALTER TABLE zorva_ven.produto ADD COLUMN utiliza_gancheira NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_ven.produto ADD COLUMN tara_gancheira NUMERIC(10,3);
ALTER TABLE zorva_ven.produto ADD COLUMN tara_carretilha NUMERIC(10,3);
ALTER TABLE zorva_ven.produto ADD COLUMN quantidade_embalagem NUMERIC(10);
ALTER TABLE zorva_ven.produto ADD COLUMN embalagem_individual NUMERIC(10);
ALTER TABLE zorva_ven.produto ADD COLUMN embalagem_coletiva NUMERIC(10);
-- Shelf life in days, counted from the label date ('E') or from the slaughter date.
ALTER TABLE zorva_ven.produto ADD COLUMN dias_validade NUMERIC(5);
ALTER TABLE zorva_ven.produto ADD COLUMN calcula_validade_sobre VARCHAR(1);
ALTER TABLE zorva_ven.produto ADD COLUMN exige_etiqueta_interna NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_ven.produto ADD COLUMN utiliza_pre_pesagem NUMERIC(1) DEFAULT 0;

-- A product's EAN codes per company (padrao '13': EAN-13). A product without one cannot be produced.
CREATE TABLE zorva_ven.produto_ean (
  id_produto_ean     NUMERIC(10) PRIMARY KEY,
  sequencial_produto NUMERIC(10) NOT NULL,
  codigo_empresa     NUMERIC(6) NOT NULL,
  padrao             VARCHAR(2) NOT NULL,
  codigo_ean         VARCHAR(14) NOT NULL
);
CREATE INDEX produto_ean_produto_ix ON zorva_ven.produto_ean (sequencial_produto);
CREATE INDEX produto_ean_codigo_ix ON zorva_ven.produto_ean (codigo_ean, codigo_empresa);
CREATE SEQUENCE zorva_ven.sq_produto_ean START WITH 1000;

-- Blocking and release of a material ('B' blocked, 'L' released); the newest row is in force.
CREATE TABLE zorva_mat.historico_bloqueio_material (
  id_historico_bloqueio_material NUMERIC(12) PRIMARY KEY,
  codigo_material                NUMERIC(10) NOT NULL,
  tipo                           VARCHAR(1) NOT NULL,
  data                           TIMESTAMP,
  usuario                        VARCHAR(30),
  motivo                         VARCHAR(200)
);
CREATE INDEX historico_bloqueio_material_ix ON zorva_mat.historico_bloqueio_material (codigo_material);
CREATE SEQUENCE zorva_mat.sq_historico_bloqueio_material START WITH 1000;

-- The order item: its sales-order line, fixed production date, lot, slaughter data, packaging tares, piece range,
-- gross weight limits, shelf life, unit, label language and validity printing.
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN sequencial_pedido NUMERIC(10);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN data_producao TIMESTAMP;
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN id_parametro_lote NUMERIC(10);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN data_abate TIMESTAMP;
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN dias_congelamento NUMERIC(5);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN sexo VARCHAR(1);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN tara_embalagem NUMERIC(12,3);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN tara_ordem_producao NUMERIC(12,3);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN qtd_minima_pecas NUMERIC(10);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN qtd_maxima_pecas NUMERIC(10);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN limite_minimo_peso NUMERIC(12,3);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN limite_maximo_peso NUMERIC(12,3);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN percentual_variacao_embalagem NUMERIC(7,3);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN dias_validade NUMERIC(5);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN tipo_unidade_medida VARCHAR(1);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN id_idioma NUMERIC(5);
ALTER TABLE zorva_pcp.item_tabela_pcp ADD COLUMN imprime_validade NUMERIC(1);

-- The order: its operation ('P' production), whether slaughter lots must be given, its sales order.
ALTER TABLE zorva_pcp.tabela_pcp ADD COLUMN operacao VARCHAR(2);
ALTER TABLE zorva_pcp.tabela_pcp ADD COLUMN lote_abate_etiqueta NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pcp.tabela_pcp ADD COLUMN id_ordem_venda NUMERIC(10);

-- Production lots: description, company, operation, and whether the pieces of a box must lie in the order item's
-- range.
ALTER TABLE zorva_pcp.parametro_lote ADD COLUMN descricao VARCHAR(60);
ALTER TABLE zorva_pcp.parametro_lote ADD COLUMN codigo_empresa NUMERIC(6);
ALTER TABLE zorva_pcp.parametro_lote ADD COLUMN operacao VARCHAR(2);
ALTER TABLE zorva_pcp.parametro_lote ADD COLUMN valida_qtde_peca NUMERIC(1) DEFAULT 0;

-- Destinations: piece traceability control, and the production date tied to the slaughter date.
ALTER TABLE zorva_pec.destino_abate ADD COLUMN utiliza_controle_peca NUMERIC(1) DEFAULT 0;
ALTER TABLE zorva_pec.destino_abate ADD COLUMN data_producao_data_abate NUMERIC(1) DEFAULT 0;

-- Raw-material return labels printed one per piece.
ALTER TABLE zorva_pcp.parametros_produto_retorno ADD COLUMN retorno_mp_etiqueta_por_peca NUMERIC(1) DEFAULT 0;

ALTER TABLE zorva_rh.funcionario ADD COLUMN permite_alterar_data_impressa NUMERIC(1) DEFAULT 0;
