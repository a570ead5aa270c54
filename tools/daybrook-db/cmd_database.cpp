// The commands over a whole database: create, stat, import, load, export and convert.
#include <sys/stat.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

#include "commands.h"
#include "csv_file.h"
#include "database_to_fill.h"
#include "message_text.h"
#include "qlmdb/convert.h"
#include "qlmdb/dictionary.h"
#include "qlmdb/server_access.h"
#include "qlmdb/writer.h"
#include "record_adder.h"
#include "table_csv.h"

namespace dbtool {
namespace fs = std::filesystem;

namespace {

// At most as many records as a CSV file can hold: every row after the header has a separator
// or a line end for each of the header's columns.
std::uint64_t RecordsAtMost(const CsvFile& file, const TableCsvReader& reader) {
    // A row of 3 columns takes at least 3 bytes, so a 300-byte file gives 300 / 3 + 1 = 101. The 1
    // covers a last row without its line end. The header must name at least one column, since its
    // size is the divisor.
    return file.size() / reader.header().size() + 1;
}

// An unknown name throws with the dictionary's names listed, so callers use the result unchecked.
// Import and Export call this before they open the database.
const qlmdb::Table& TableNamed(const std::string& name) {
    const qlmdb::Table* table = qlmdb::TableByName(name);
    if (table == nullptr) {
        std::string known;
        for (const qlmdb::Table& t : qlmdb::Tables()) {
            known += (known.empty() ? "" : ", ") + std::string(t.name);
        }
        throw InputError("unknown table " + ShownValue(name) + " (tables: " + known + ")");
    }
    return *table;
}

// Blocks the files of the database really take, which the sparse map makes far less than
// their length.
std::uintmax_t SizeOnDisk(const fs::path& folder) {
    std::uintmax_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        // A file whose stat call fails is left out of the sum instead of ending the command.
        if (entry.is_regular_file() && ::stat(entry.path().c_str(), &info) == 0) {
            // Linux counts st_blocks in units of 512 bytes whatever the file system's own block
            // size: 8 blocks are 4096 bytes.
            total += static_cast<std::uintmax_t>(info.st_blocks) * 512;
        }
    }
    return total;
}

void Stat(const fs::path& folder) {
    const qlmdb::Writer writer(folder);
    WarnOfServerAccess(folder.string());
    std::printf("%-12s %12s\n", "Table", "Records");
    for (const qlmdb::Table& table : qlmdb::Tables()) {
        // The name is printed by its length, given as the precision, so it needs no closing null.
        std::printf("%-12.*s %12llu\n", static_cast<int>(table.name.size()), table.name.data(),
                    static_cast<unsigned long long>(writer.Count(table.number)));
    }
    // A server URI names no folder to walk, so the size is left out for it.
    if (!qlmdb::IsServerUri(folder.string())) {
        std::printf("Size on disk: %llu bytes\n",
                    static_cast<unsigned long long>(SizeOnDisk(folder)));
    }
}

// The CSV file is opened before the writer opens the database, so a wrong table name or a file
// that cannot be read fails first. Commit follows the last record: an exception on the way skips
// both it and the success line.
void Import(const fs::path& folder, const std::string& tableName, const fs::path& file) {
    const qlmdb::Table& table = TableNamed(tableName);
    CsvFile csv(file);
    TableCsvReader reader(table, csv, file.string());
    qlmdb::Writer writer(folder);
    // The false says that this command did not create the database; LoadFiles passes its created
    // flag in the same place.
    RecordAdder adder(writer, false, RecordsAtMost(csv, reader));
    const std::size_t count = AddTableCsv(adder, reader);
    adder.Commit();
    std::printf("%zu records added to %s\n", count, std::string(table.name).c_str());
}

// Adds the records of every table's CSV file in `source` (ProcLog.csv, ...); returns how many
// records, and in `fileCount` how many files.
std::size_t LoadFiles(qlmdb::Writer& writer, bool created, const fs::path& source,
                      std::size_t& fileCount) {
    // Every file is open and its header read before the first record is added: the sizes
    // the files had then make room for the records, and a file that changes after is refused.
    struct TableFile {
        // Declared before reader, which is built over it: members are made in this order and
        // destroyed in reverse.
        CsvFile csv;
        TableCsvReader reader;
        TableFile(const qlmdb::Table& table, const fs::path& path)
            : csv(path), reader(table, csv, path.string()) {}
    };
    // Held by pointer so that each csv stays at one address while the vector grows, as its reader
    // was built over it.
    std::vector<std::unique_ptr<TableFile>> files;
    std::uint64_t expected = 0;
    for (const qlmdb::Table& table : qlmdb::Tables()) {
        const fs::path file = source / (std::string(table.name) + ".csv");
        // A table without a file is skipped, so the folder may cover only some of the tables.
        if (fs::exists(file)) {
            files.push_back(std::make_unique<TableFile>(table, file));
            // One adder takes the files of all the tables, so their bounds are summed: 101 and 51
            // ask for room for 152 records.
            expected += RecordsAtMost(files.back()->csv, files.back()->reader);
        }
    }
    RecordAdder adder(writer, created, expected);
    std::size_t count = 0;
    for (const std::unique_ptr<TableFile>& file : files) {
        count += AddTableCsv(adder, file->reader);
    }
    // The single commit comes after the last file. A bad row in a later file leaves it unreached,
    // even when earlier files were read to their end, which is what makes the load all or nothing.
    adder.Commit();
    fileCount = files.size();
    return count;
}

// The source is checked first, so that a mistyped path fails before the target is set up.
void Load(const fs::path& folder, const fs::path& source) {
    if (!fs::is_directory(source)) {
        throw CommandError("no folder " + source.string());
    }
    DatabaseToFill target(folder);
    std::size_t count = 0;
    std::size_t files = 0;
    {
        // The block ends the writer's life before Finish runs, and an exception inside it skips
        // Finish altogether.
        qlmdb::Writer writer(target.path(), qlmdb::Writer::Empty::ToFill);
        count = LoadFiles(writer, target.created(), source, files);
    }
    target.Finish();
    std::printf("%zu records loaded from %zu files\n", count, files);
}

// Prints no summary, unlike Import and Load, because standard output carries the CSV itself.
void Export(const fs::path& folder, const std::string& tableName) {
    const qlmdb::Table& table = TableNamed(tableName);
    const qlmdb::Writer writer(folder);
    ExportTableCsv(writer, table, std::cout);
    if (!std::cout) {
        throw CommandError("cannot write to standard output");
    }
}

}  // namespace

// A plain folder returns at once, so callers can pass whatever DIR they were given. Standard error
// keeps the warnings out of a command's own output.
void WarnOfServerAccess(const std::string& dir) {
    if (!qlmdb::IsServerUri(dir)) {
        return;
    }
    for (const std::string& warning : qlmdb::ServerAccessWarnings(dir)) {
        std::fprintf(stderr, "warning: %s\n", warning.c_str());
    }
}

void AddDatabaseCommands(CLI::App& app) {
    // The sub-commands keep their arguments here; CLI11 stores into them before callbacks.
    struct Arguments {
        std::string folder, table, file, source;
    };
    // Static because the callbacks run during parsing, after this function has returned. The
    // sub-commands share these fields, so a new one must register each field that its callback
    // reads.
    static Arguments args;

    CLI::App* create = app.add_subcommand("create", "Create an empty practice database in DIR");
    create->add_option("DIR", args.folder, "Database folder (made when missing)")->required();
    create->callback([] {
        qlmdb::CreateDatabase(args.folder);
        std::printf("Created %s\n", args.folder.c_str());
        WarnOfServerAccess(args.folder);  // the role that made it may not own the database
    });

    CLI::App* stat = app.add_subcommand("stat", "Show the tables, record counts and size on disk");
    stat->add_option("DIR", args.folder, "Database folder")->required();
    stat->callback([] { Stat(args.folder); });

    CLI::App* importTable = app.add_subcommand(
        "import", "Add the records of a CSV file to a table, all of them or none");
    importTable->add_option("DIR", args.folder, "Database folder")->required();
    importTable->add_option("TABLE", args.table, "Table name, e.g. Patient")->required();
    importTable
        ->add_option("FILE", args.file, "CSV file: a header row of field names, then records")
        ->required();
    importTable->callback([] { Import(args.folder, args.table, args.file); });

    CLI::App* load = app.add_subcommand(
        "load",
        "Load a folder of CSV files, one per table (ProcLog.csv, Patient.csv, ...), all of them "
        "or none; the database is created when missing");
    load->add_option("DIR", args.folder, "Database folder")->required();
    load->add_option("FOLDER", args.source, "Folder of the CSV files")->required();
    load->callback([] { Load(args.folder, args.source); });

    CLI::App* exportTable = app.add_subcommand(
        "export", "Write a table as CSV on standard output, with the columns import reads");
    exportTable->add_option("DIR", args.folder, "Database folder")->required();
    exportTable->add_option("TABLE", args.table, "Table name, e.g. ProcLog")->required();
    exportTable->callback([] { Export(args.folder, args.table); });

    CLI::App* convert = app.add_subcommand(
        "convert",
        "Copy a database folder of the older stored layout (whole records in every index) into "
        "a new folder of this layout, every record byte for byte");
    // OLD goes into the field that load uses for its FOLDER, and DIR is the target as in the other
    // commands; the callback must therefore pass source first and folder second.
    convert->add_option("OLD", args.source, "Database folder of the older layout (only read)")
        ->required();
    convert->add_option("DIR", args.folder, "New database folder (made when missing)")->required();
    convert->callback([] {
        const uint64_t records = qlmdb::ConvertOldLayout(args.source, args.folder);
        std::printf("Converted %llu records into %s\n", static_cast<unsigned long long>(records),
                    args.folder.c_str());
    });
}

}  // namespace dbtool
