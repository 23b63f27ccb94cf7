// DuckDB for the engine tests: one request per line on stdin, one answer per line on stdout.
// Request: {"db": name, "op": "run" | "script" | "reset" | "version", "sql": text}
// Answer:  {"ok": true, "types": [type names], "rows": [[cell, ...], ...]} or {"ok": false, "error": text}
// Cells are the library's JSON form; the type names tell the reader how to make values of them.
import { createInterface } from 'node:readline';
import { DuckDBInstance, ResultReturnType, version } from '@duckdb/node-api';

const databases = new Map();

async function open(name) {
  let db = databases.get(name);
  if (!db) {
    // No network here: a query that names an extension must fail at once, not try a download.
    const instance = await DuckDBInstance.create(':memory:', { autoinstall_known_extensions: 'false' });
    db = { instance, connection: await instance.connect() };
    databases.set(name, db);
  }
  return db;
}

function drop(name) {
  const db = databases.get(name);
  if (db) {
    db.connection.closeSync();
    db.instance.closeSync();
    databases.delete(name);
  }
}

async function answer(request) {
  switch (request.op) {
    case 'version':
      return { ok: true, types: ['VARCHAR'], rows: [[version()]] };
    case 'reset':
      drop(request.db);
      await open(request.db);
      return { ok: true, types: [], rows: [] };
    case 'run':
    case 'script': {
      const { connection } = await open(request.db);
      const reader = await connection.runAndReadAll(request.sql);
      if (request.op === 'script' || reader.returnType !== ResultReturnType.QUERY_RESULT) {
        return { ok: true, types: [], rows: [] };
      }
      return { ok: true, types: reader.columnTypes().map(String), rows: reader.getRowsJson() };
    }
    default:
      return { ok: false, error: `unknown request ${JSON.stringify(request.op)}` };
  }
}

const lines = createInterface({ input: process.stdin, crlfDelay: Infinity });
for await (const line of lines) {
  let reply;
  try {
    reply = await answer(JSON.parse(line));
  } catch (e) {
    reply = { ok: false, error: String(e && e.message ? e.message : e) };
  }
  process.stdout.write(JSON.stringify(reply) + '\n');
}
