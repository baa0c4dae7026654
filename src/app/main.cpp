#include "app/Module1.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/Template.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QTableWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PelmoraExp"));

    Module1::AppPath = QCoreApplication::applicationDirPath();
    Module1::DbPassword = qEnvironmentVariable("PELMORA_DB_PASSWORD", QStringLiteral("583920174615"));

    QTableWidget table;
    try {
        const QString dbPath = Module1::appFile(Module1::DatabaseFile);
        if (!QFileInfo::exists(dbPath))
            data::Template::write(dbPath, Module1::DbPassword);
        data::Connection cn;
        cn.Open(Module1::connectionString());
        const QStringList tables = {QStringLiteral("Categories"), QStringLiteral("Documents"),
                                    QStringLiteral("FrmFill"),    QStringLiteral("FrmFillFldsLbls"),
                                    QStringLiteral("Notes"),      QStringLiteral("Options"),
                                    QStringLiteral("Reminders"),  QStringLiteral("SubCategory")};
        table.setColumnCount(2);
        table.setRowCount(int(tables.size()));
        table.setHorizontalHeaderLabels({QStringLiteral("Table"), QStringLiteral("Rows")});
        for (int i = 0; i < tables.size(); ++i) {
            data::Recordset rs;
            rs.Open(QStringLiteral("Select * from ") + tables[i], cn);
            table.setItem(i, 0, new QTableWidgetItem(tables[i]));
            table.setItem(i, 1, new QTableWidgetItem(QString::number(rs.RecordCount())));
        }
    } catch (const data::DbError& e) {
        QMessageBox::critical(nullptr, QStringLiteral("PelmoraExp"), e.description());
        return 1;
    }
    table.horizontalHeader()->setStretchLastSection(true);
    table.setWindowTitle(QStringLiteral("PelmoraExp"));
    table.resize(320, 320);
    table.show();
    return app.exec();
}
