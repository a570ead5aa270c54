// Runs SQL against a DuckDB database file on one thread, or on THREADS: how peer.sh loads the
// practice into DuckDB and runs the report's join there.
//   node duckdb_sql.mjs PREFIX DATABASE SQL [THREADS]
// PREFIX is the folder npm installed @duckdb/node-api into (outside the repository).
import { createRequire } from 'node:module';
import { join } from 'node:path';

const [prefix, database, sql, threads = '1'] = process.argv.slice(2);
if (sql === undefined || !/^[1-9][0-9]*$/.test(threads)) {
    console.error('usage: node duckdb_sql.mjs PREFIX DATABASE SQL [THREADS]');
    process.exit(2);
}
// The package is CommonJS and lives in PREFIX/node_modules, so resolve it from there.
const { DuckDBInstance } = createRequire(join(prefix, 'resolve-from-here.js'))('@duckdb/node-api');

// Its threads from the start, as many as the contender it runs against has: the same as SET
// threads = N, without first starting a worker a core.
const instance = await DuckDBInstance.create(database, { threads });
const connection = await instance.connect();
await connection.run(sql);
// Closing checkpoints what a load wrote, so no round replays a write-ahead log.
connection.closeSync();
instance.closeSync();
