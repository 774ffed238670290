/*
 * Finds the layouts an order's items print with, the graphic packages those layouts name and the
 * files in those packages, and sends the chosen files to a printer port. The operator's choice is
 * kept in each Pacote's selecionado flag and read back by Escolhidos. Queries that take a list of
 * ids build their IN list with marcadores and bind it with vincula, so both must get the same
 * count. EnviaArquivo sends and logs one file; Envio runs it for each file on a worker thread and
 * posts every result back to the object's own thread.
 */
#include "PacotesGrf.h"

#include "GeradorEtiqueta.h"
#include "SaidaImpressora.h"
#include "db/Query.h"

#include <QLoggingCategory>

#include <algorithm>
#include <mutex>
#include <set>

Q_LOGGING_CATEGORY(lcGrf, "zorva.grf")

using zdb::Query;

namespace grf {

namespace {

// ":n0, :n1, ..." for a list of numbers, bound by Vincula.
QString marcadores(std::size_t n) {
    // For n = 3 this gives ":n0, :n1, :n2". Every caller returns before reaching here with an
    // empty list, so no empty IN list is built.
    QStringList l;
    for (std::size_t i = 0; i < n; ++i) l << QStringLiteral(":n%1").arg(i);
    return l.join(QStringLiteral(", "));
}
// Binds valores[i] to the placeholder n<i>, so it must get the same vector whose size went to
// marcadores.
void vincula(Query& q, const std::vector<double>& valores) {
    for (std::size_t i = 0; i < valores.size(); ++i)
        q.ParamByName(QStringLiteral("n%1").arg(i)).SetAsFloat(valores[i]);
}

// A std::set is already sorted and unique, so the vector comes out ascending with no repetitions.
std::vector<double> ordenados(std::set<double> s) {
    return {s.begin(), s.end()};
}

}  // namespace

std::vector<double> LayoutsDaOrdem(zdb::Database& db, double idTabelaPcp, double codigoEmpresa) {
    Query q(&db);
    q.SetSQL(QStringList{
        QStringLiteral("SELECT COALESCE(i.id_layout_exp, m.id_layout_exp), i.id_layout_exp_secundario,"),
        QStringLiteral("       i.id_layout_exp_reprocesso, i.id_layout_etiqueta_pallet,"),
        QStringLiteral("       (SELECT max(pm.layout_pallet_homogeneo) FROM zorva_pcp.parametros pm"),
        QStringLiteral("         WHERE pm.codigo_empresa = :codigo_empresa)"),
        QStringLiteral("  FROM zorva_pcp.item_tabela_pcp i"),
        QStringLiteral("  LEFT JOIN zorva_ven.produto p ON p.sequencial_produto = i.sequencial_produto"),
        QStringLiteral("  LEFT JOIN zorva_mat.material m ON m.codigo_material = p.codigo_material"),
        QStringLiteral(" WHERE i.id_tabela_pcp = :id_tabela_pcp"),
    });
    q.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(codigoEmpresa);
    q.ParamByName(QStringLiteral("id_tabela_pcp")).SetAsFloat(idTabelaPcp);
    q.Open();
    std::set<double> layouts;
    // Reads the five columns of each item row: own-or-material layout, secondary, reprocess,
    // pallet and the company's homogeneous pallet layout, which is the same on every row. Nulls
    // and values not above zero are skipped; for example, a row (12, null, 0, 12, 30) adds only 12
    // and 30.
    for (; !q.Eof(); q.Next())
        for (int c = 0; c < 5; ++c)
            if (!q.Fields(c).IsNull() && q.Fields(c).AsFloat() > 0) layouts.insert(q.Fields(c).AsFloat());
    return ordenados(std::move(layouts));
}

std::vector<double> PacotesDosLayouts(zdb::Database& db, const std::vector<double>& layouts) {
    if (layouts.empty()) return {};
    Query q(&db);
    q.SetSQL(QStringLiteral("SELECT id_pacote_grf FROM zorva_ven.layout_exp_grf WHERE id_layout_exp IN (%1) "
                            "ORDER BY id_pacote_grf")
                 .arg(marcadores(layouts.size())));
    vincula(q, layouts);
    q.Open();
    // The set keeps a package named by several layouts only once.
    std::set<double> pacotes;
    for (; !q.Eof(); q.Next()) pacotes.insert(q.Fields(0).AsFloat());
    return ordenados(std::move(pacotes));
}

bool OrdemPrecisaPacotes(zdb::Database& db, double idTabelaPcp, double codigoEmpresa) {
    const std::vector<double> layouts = LayoutsDaOrdem(db, idTabelaPcp, codigoEmpresa);
    if (layouts.empty()) return false;
    Query q(&db);
    // The join counts only the links whose package row exists in pacote_grf. A layout that names
    // only missing packages therefore gives 0 and false.
    q.SetSQL(QStringLiteral("SELECT count(*) FROM zorva_ven.layout_exp_grf exg JOIN zorva_pcp.pacote_grf g "
                            "ON g.id_pacote_grf = exg.id_pacote_grf WHERE exg.id_layout_exp IN (%1)")
                 .arg(marcadores(layouts.size())));
    vincula(q, layouts);
    q.Open();
    // count(*) always returns exactly one row, so the field is read without checking Eof.
    return q.Fields(0).AsInteger() > 0;
}

std::vector<Layout> Layouts(zdb::Database& db, const std::vector<double>& layouts) {
    if (layouts.empty()) return {};
    Query q(&db);
    q.SetSQL(
        QStringLiteral("SELECT id_layout_exp, descricao FROM zorva_ven.layout_exp WHERE id_layout_exp IN "
                       "(%1) ORDER BY id_layout_exp")
            .arg(marcadores(layouts.size())));
    vincula(q, layouts);
    q.Open();
    std::vector<Layout> r;
    for (; !q.Eof(); q.Next()) r.push_back({q.Fields(0).AsFloat(), q.Fields(1).AsString()});
    return r;
}

std::vector<Pacote> Pacotes(zdb::Database& db) {
    Query q(&db);
    q.SetSQL(
        QStringLiteral("SELECT id_pacote_grf, descricao FROM zorva_pcp.pacote_grf ORDER BY id_pacote_grf"));
    q.Open();
    std::vector<Pacote> r;
    for (; !q.Eof(); q.Next()) r.push_back({q.Fields(0).AsFloat(), q.Fields(1).AsString(), false});
    return r;
}

void PreMarca(std::vector<Pacote>& pacotes, const std::vector<double>& necessarios) {
    const std::set<double> conjunto(necessarios.begin(), necessarios.end());
    // Every flag is rewritten, so earlier choices are dropped. Ids in necessarios that match no
    // package have no effect.
    for (Pacote& p : pacotes) p.selecionado = conjunto.count(p.id) > 0;
}

void SelecionaTodos(std::vector<Pacote>& pacotes) {
    for (Pacote& p : pacotes) p.selecionado = true;
}

void DesmarcaTodos(std::vector<Pacote>& pacotes) {
    for (Pacote& p : pacotes) p.selecionado = false;
}

void InverteSelecao(std::vector<Pacote>& pacotes) {
    for (Pacote& p : pacotes) p.selecionado = !p.selecionado;
}

// The ids come out in the list's order, which is by package number when the list came from
// Pacotes.
std::vector<double> Escolhidos(const std::vector<Pacote>& pacotes) {
    std::vector<double> r;
    for (const Pacote& p : pacotes)
        if (p.selecionado) r.push_back(p.id);
    return r;
}

std::vector<Arquivo> ArquivosDosPacotes(zdb::Database& db, const std::vector<double>& pacotes) {
    if (pacotes.empty()) return {};
    Query q(&db);
    q.SetSQL(
        QStringLiteral("SELECT g.id_arquivos_grf, g.nome_arquivo, p.descricao FROM zorva_pcp.arquivos_grf g "
                       "JOIN zorva_pcp.pacote_grf p ON p.id_pacote_grf = g.id_pacote_grf "
                       "WHERE g.id_pacote_grf IN (%1) ORDER BY g.id_pacote_grf, g.id_arquivos_grf")
            .arg(marcadores(pacotes.size())));
    vincula(q, pacotes);
    q.Open();
    std::vector<Arquivo> r;
    for (; !q.Eof(); q.Next()) {
        Arquivo a;
        a.id = q.Fields(0).AsFloat();
        a.nome = q.Fields(1).AsString();
        a.descricaoPacote = q.Fields(2).AsString();
        // Arquivo's default selecionado is true, so every file starts out chosen.
        r.push_back(a);
    }
    return r;
}

Resultado EnviaArquivo(zdb::Database& db, const Arquivo& arquivo, const QString& porta,
                       const QString& estacao) {
    auto falhou = [&](const QString& texto) {
        return Resultado{false,
                         QStringLiteral("FALHA: ") + texto + QStringLiteral(". Arquivo ") + arquivo.nome,
                         QStringLiteral("Falhou")};
    };
    try {
        // A spooler's GENERIC printer is not where graphics go.
        if (porta.trimmed().compare(QStringLiteral("GENERIC"), Qt::CaseInsensitive) == 0)
            return falhou(QStringLiteral("Porta inválida! (") + porta + u')');
        Query conteudo(&db);
        conteudo.SetSQL(QStringLiteral(
            "SELECT arquivo FROM zorva_pcp.arquivos_grf WHERE id_arquivos_grf = :id_arquivos_grf"));
        conteudo.ParamByName(QStringLiteral("id_arquivos_grf")).SetAsFloat(arquivo.id);
        conteudo.Open();
        // No row means the file id is no longer in arquivos_grf.
        if (conteudo.IsEmpty()) return falhou(QStringLiteral("Arquivo não encontrado"));
        // The content is stored as text and written as its UTF-8 bytes.
        const QByteArray dados = conteudo.Fields(0).AsString().toUtf8();
        conteudo.Close();
        // Empty content writes nothing to the port but is still logged and reported as success.
        if (!dados.isEmpty()) {
            QString motivo;
            FalhaEnvioPorta f;
            {
                // Never in the middle of a label run that prints through a port.
                std::lock_guard<std::mutex> porta_(SecaoImpressaoPorta());
                f = EnviarDadosPorta(dados, porta, &motivo);
            }
            // A failure to open the port gets a fixed "Acesso Negado" text instead of the reason
            // given by EnviarDadosPorta.
            if (f == FalhaEnvioPorta::Abertura)
                return Resultado{false, QStringLiteral("FALHA: Acesso Negado. Arquivo ") + arquivo.nome,
                                 QStringLiteral("Falhou")};
            if (f != FalhaEnvioPorta::Nenhuma) return falhou(motivo);
        }
        // The sequence value and the log insert share one transaction, committed only after the
        // insert succeeds.
        zdb::Transaction t(db);
        const double id =
            db.connection().nextSequenceValue(QStringLiteral("zorva_pcp.sq_arquivos_grf_impressao"));
        Query log(&db);
        log.SetSQL(QStringList{
            QStringLiteral("INSERT INTO zorva_pcp.arquivos_grf_impressao (id_arquivos_grf_impressao, "
                           "id_arquivos_grf, descricao_pacote,"),
            QStringLiteral(
                "  nome_arquivo, data_impressao, usuario_impressao, estacao_trabalho, porta_impressao)"),
            QStringLiteral("VALUES (:id, :id_arquivos_grf, :descricao_pacote, :nome_arquivo, sysdate(), "
                           "TRIM(user_name()),"),
            QStringLiteral("  :estacao_trabalho, :porta_impressao)"),
        });
        log.ParamByName(QStringLiteral("id")).SetAsFloat(id);
        log.ParamByName(QStringLiteral("id_arquivos_grf")).SetAsFloat(arquivo.id);
        log.ParamByName(QStringLiteral("descricao_pacote")).SetAsString(arquivo.descricaoPacote);
        log.ParamByName(QStringLiteral("nome_arquivo")).SetAsString(arquivo.nome);
        log.ParamByName(QStringLiteral("estacao_trabalho")).SetAsString(estacao);
        log.ParamByName(QStringLiteral("porta_impressao")).SetAsString(porta);
        log.ExecSQL();
        t.commit();
        return Resultado{true, QStringLiteral("SUCESSO: Arquivo ") + arquivo.nome + QStringLiteral(" OK!"),
                         QStringLiteral("Enviado com sucesso!")};
    } catch (const std::exception& ex) {
        qCWarning(lcGrf).noquote() << "graphic file" << arquivo.nome << "to" << porta << ":" << ex.what();
        return falhou(QString::fromUtf8(ex.what()));
    }
}

Envio::Envio(zdb::Database& db, QString porta, QString estacao, QObject* parent)
    : QObject(parent), db_(db), porta_(std::move(porta)), estacao_(std::move(estacao)) {
    // Registering the type lets Resultado travel in queued signal connections.
    qRegisterMetaType<grf::Resultado>("grf::Resultado");
}

Envio::~Envio() {
    // The worker always goes through its whole list, so this waits until every file has been
    // tried.
    if (thread_.joinable()) thread_.join();
}

bool Envio::Inicia(std::vector<std::pair<int, Arquivo>> arquivos) {
    // exchange returns the previous value; true means a send is running, so nothing is touched and
    // false is returned.
    if (enviando_.exchange(true)) return false;
    // enviando_ is cleared only after the worker's loop has ended, so this join of the previous
    // thread returns at once.
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread([this, arquivos = std::move(arquivos)] {
        int falhas = 0;
        int feitos = 0;
        const int total = static_cast<int>(arquivos.size());
        // indice is the caller's own row number, handed back so the screen can update that row.
        for (const auto& [indice, arquivo] : arquivos) {
            const Resultado r = EnviaArquivo(db_, arquivo, porta_, estacao_);
            if (!r.enviado) ++falhas;
            ++feitos;
            // feitos counts failures as well as successes. For three files where the second fails,
            // this emits Enviado with feitos 1/3, 2/3 and 3/3, and then Terminou(1).
            QMetaObject::invokeMethod(
                this, [this, indice, r, feitos, total] { Q_EMIT Enviado(indice, r, feitos, total); },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            this,
            [this, falhas] {
                // The flag is cleared on the object's thread just before Terminou, so a slot
                // connected to Terminou can call Inicia again.
                enviando_.store(false);
                Q_EMIT Terminou(falhas);
            },
            Qt::QueuedConnection);
    });
    return true;
}

}  // namespace grf
