// The local search adapter: one operation per run. It reads one JSON request on standard input,
//   {"operation", "args", "config": {"enabled", "agentAccess", "indexTools"}, "storeRoot", "modulePath"}
// and writes one JSON reply on standard output, {"result": ...} or {"error": sentence}. A run that
// completed exits 0, even when its reply is an error; anything unforeseen exits 1 with an error reply.
//
// It keeps, below the transcript store root:
//   search/index.sqlite   the keyword index of the search package
//   search/status.json    what was indexed: one entry per transcript with its revision
//   search/passages/<UUID>/<message>-<block>-<location>-text.md   one block of a passage's text
//   search/passages/<UUID>/<message>-<block>-<location>-tool.md   one tool block, when tools are indexed
//   search/index.lock     exists while the index is changed
//   search-readers/       one marker {"pid": N} per live search or passage read
// Positions are UTF-16 code units, as JavaScript strings count them.

import { createHash, randomUUID } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

process.umask(0o077);

const packageEntry = 'node_modules/@tobilu/qmd/dist/index.js';
const revisionLength = 16;
const uuidPattern = /^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$/;
const revisionPattern = /^[0-9A-Fa-f]{16}$/;
const digitsPattern = /^[0-9]{1,10}$/;
const passageFilePattern = /^([0-9]{1,7})-([0-9]{1,6})-([0-9]{1,10})-(text|tool)\.md$/;
const transcriptFilePattern = /^([0-9A-Fa-f-]{36})\.json$/;

// The bounds of a transcript link; a passage ID carries the same numbers.
const bounds = {
  message: [0, 9_999_999],
  block: [0, 999_999],
  location: [0, 2 ** 30],
  length: [1, 12_000],
};
const searchLimitBounds = [1, 100];
const largestQueryLength = 1000;
const largestSourceLength = 200;
// The search package has no date or source filter: candidates are fetched in growing rounds and
// filtered here, up to this many.
const firstCandidateRound = 50;
const largestCandidateCount = 3200;
const excerptRadius = 120;
const toolKinds = new Set(['toolCall', 'toolResult']);
const scopes = new Set(['all', 'meetings', 'chats']);

class Refusal extends Error {}

// ---------------------------------------------------------------------------------------------
// The run

let cleanups = [];

function runCleanups() {
  const pending = cleanups;
  cleanups = [];
  for (const cleanup of pending.reverse()) {
    try {
      cleanup();
    } catch {
      // Best effort: the run is ending either way.
    }
  }
}

process.on('SIGTERM', () => {
  runCleanups();
  process.exit(143);
});

function reply(value, status) {
  runCleanups();
  fs.writeSync(1, JSON.stringify(value));
  process.exitCode = status;
}

async function main() {
  let request;
  try {
    request = checkedRequest(JSON.parse(fs.readFileSync(0, 'utf8')));
  } catch (error) {
    if (error instanceof Refusal) return reply({ error: error.message }, 0);
    return reply({ error: 'Local search received an unreadable request.' }, 0);
  }
  try {
    const operation = operations[request.operation];
    if (!Object.hasOwn(operations, request.operation)) {
      return reply({ error: `Local search has no operation "${request.operation}".` }, 0);
    }
    reply({ result: await operation(request) }, 0);
  } catch (error) {
    if (error instanceof Refusal) return reply({ error: error.message }, 0);
    reply({ error: `Local search failed: ${error?.message ?? String(error)}` }, 1);
  }
}

function checkedRequest(request) {
  if (!isObject(request)) throw new Refusal('Local search received an unreadable request.');
  const { operation, args, config, storeRoot, modulePath } = request;
  if (typeof operation !== 'string') throw new Refusal('Local search received an unreadable request.');
  if (!isObject(args)) throw new Refusal('Local search arguments must be an object.');
  if (!isObject(config) || !['enabled', 'agentAccess', 'indexTools'].every((key) => typeof config[key] === 'boolean')) {
    throw new Refusal('Local search received unreadable settings.');
  }
  if (typeof storeRoot !== 'string' || !path.isAbsolute(storeRoot)) {
    throw new Refusal('Local search needs the absolute path of the transcript library.');
  }
  if (typeof modulePath !== 'string' || !path.isAbsolute(modulePath)) {
    throw new Refusal('Local search needs the absolute path of its search package.');
  }
  return { operation, args, config, storeRoot, modulePath, folders: foldersOf(storeRoot) };
}

function foldersOf(storeRoot) {
  const search = path.join(storeRoot, 'search');
  return {
    transcripts: path.join(storeRoot, 'transcripts'),
    search,
    database: path.join(search, 'index.sqlite'),
    status: path.join(search, 'status.json'),
    passages: path.join(search, 'passages'),
    lock: path.join(search, 'index.lock'),
    readers: path.join(storeRoot, 'search-readers'),
  };
}

const operations = {
  status: statusOperation,
  search: searchOperation,
  get_passage: passageOperation,
  index: indexOperation,
  compact: compactOperation,
};

// ---------------------------------------------------------------------------------------------
// Operations

async function statusOperation({ config, folders }) {
  const status = readStatus(folders);
  const lock = readLock(folders);
  const pending = pendingTranscripts(folders, status);
  return {
    installed: true,
    enabled: config.enabled,
    agentAccess: config.agentAccess,
    indexing: lock?.operation === 'index',
    compacting: lock?.operation === 'compact',
    ...(status.indexedAt ? { indexedAt: status.indexedAt } : {}),
    transcripts: Object.keys(status.transcripts).length,
    passages: Object.values(status.transcripts).reduce((sum, entry) => sum + entry.passages, 0),
    pendingTranscripts: pending,
    toolsIndexed: status.toolsIndexed,
    bytes: indexBytes(folders),
    ...(lock ? { progress: lock.operation === 'index' ? 'Updating the search index.' : 'Compacting the search index.' } : {}),
    errors: status.errors,
  };
}

async function searchOperation(request) {
  requireEnabled(request.config);
  const query = checkedQuery(request.args);
  const { folders } = request;
  const status = readStatus(folders);
  const base = {
    ...(status.indexedAt ? { indexedAt: status.indexedAt } : {}),
    pendingTranscripts: pendingTranscripts(folders, status),
    toolsIndexed: status.toolsIndexed,
  };
  if (!fs.existsSync(folders.database)) return { results: [], truncated: false, ...base };

  return withReaderMarker(folders, async () => {
    const store = await openStore(request);
    try {
      const { hits, truncated } = await findHits(store, query, status, folders);
      return { results: hits, truncated, ...base };
    } finally {
      await store.close();
    }
  });
}

async function passageOperation({ config, args, folders }) {
  requireEnabled(config);
  const anchor = checkedPassageID(args.passageID);
  return withReaderMarker(folders, async () => {
    const document = readTranscript(folders, anchor.transcriptID);
    if (!document) throw new Refusal('This transcript no longer exists. Search again.');
    if (document.revision.toLowerCase() !== anchor.revision.toLowerCase()) {
      throw new Refusal('This transcript changed since it was searched. Search again.');
    }
    const block = blocksOf(document.transcript).find(
      (candidate) => candidate.message === anchor.message && candidate.block === anchor.block,
    );
    if (!block || anchor.location < block.location || anchor.location + anchor.length > block.location + block.length) {
      throw new Refusal('This passage is not in the transcript. Search again.');
    }
    const segmentText = document.transcript.segments[anchor.message].text;
    return {
      passageID: passageIDOf(anchor),
      transcriptID: anchor.transcriptID,
      title: document.transcript.title,
      source: sourceOf(document.transcript),
      date: document.transcript.startedAt,
      revision: anchor.revision,
      message: anchor.message,
      block: anchor.block,
      location: anchor.location,
      length: anchor.length,
      contentKind: block.contentKind,
      text: segmentText.slice(anchor.location, anchor.location + anchor.length),
      blockText: block.text,
      openURL: openURLOf(anchor),
    };
  });
}

async function indexOperation(request) {
  requireEnabled(request.config);
  const { folders, config } = request;
  return withIndexLock(folders, 'index', async () => {
    const previous = readStatus(folders);
    const rebuildAll = previous.toolsIndexed !== config.indexTools;
    const next = { ...previous, transcripts: {}, errors: [], toolsIndexed: config.indexTools };
    const counts = { indexed: 0, unchanged: 0, removed: 0 };

    fs.mkdirSync(folders.passages, { recursive: true, mode: 0o700 });
    for (const { id, file } of transcriptFiles(folders)) {
      const known = previous.transcripts[id];
      let document;
      try {
        document = readTranscriptFile(file);
      } catch {
        next.errors.push(`${path.basename(file)} could not be read and was left out of the index.`);
        continue;
      }
      if (known && known.revision === document.revision && !rebuildAll && fs.existsSync(passageFolder(folders, id))) {
        next.transcripts[id] = known;
        counts.unchanged += 1;
        continue;
      }
      next.transcripts[id] = writePassages(folders, id, document, config.indexTools);
      counts.indexed += 1;
    }
    counts.removed = forgetMissing(folders, next.transcripts);

    const store = await openStore(request);
    try {
      await store.update();
    } finally {
      await store.close();
    }
    next.indexedAt = new Date().toISOString();
    writeStatus(folders, next);
    return { ...counts, transcripts: Object.keys(next.transcripts).length, indexedAt: next.indexedAt };
  });
}

async function compactOperation(request) {
  const { folders } = request;
  if (!fs.existsSync(folders.database)) return { compacted: false, reason: 'There is no search index yet.' };
  return withIndexLock(folders, 'compact', async () => {
    const before = indexBytes(folders);
    const module = await loadPackage(request.modulePath);
    const store = await openStore(request, module);
    try {
      const maintenance = new module.Maintenance(store.internal);
      maintenance.deleteInactiveDocs();
      maintenance.cleanupOrphanedContent();
      maintenance.optimizeFts();
      maintenance.vacuum();
    } finally {
      await store.close();
    }
    const reclaimedBytes = Math.max(0, before - indexBytes(folders));
    const status = readStatus(folders);
    writeStatus(folders, { ...status, lastCompactedAt: new Date().toISOString(), lastReclaimedBytes: reclaimedBytes });
    return { compacted: true, reclaimedBytes };
  });
}

function requireEnabled(config) {
  if (!config.enabled) throw new Refusal('Local Search is turned off. Turn it on in Settings first.');
}

// ---------------------------------------------------------------------------------------------
// Arguments. Agents are outside input, and the search package writes some values into SQL text:
// nothing is used before it is checked here.

function checkedQuery(args) {
  const { query, scope = 'all', source, from, before, includeTools = false, includeReviews = false } = args;
  if (typeof query !== 'string' || query.trim() === '' || query.length > largestQueryLength) {
    throw new Refusal(`The search query must be a text of 1 to ${largestQueryLength} characters.`);
  }
  if (!scopes.has(scope)) throw new Refusal('The search scope must be all, meetings or chats.');
  if (source !== undefined && (typeof source !== 'string' || source.length > largestSourceLength)) {
    throw new Refusal('The search source must be a short text.');
  }
  if (typeof includeTools !== 'boolean' || typeof includeReviews !== 'boolean') {
    throw new Refusal('includeTools and includeReviews must be true or false.');
  }
  const limit = checkedInteger(args.limit ?? 10, searchLimitBounds, 'limit');
  return {
    query,
    scope,
    source,
    from: checkedDate(from, 'from'),
    before: checkedDate(before, 'before'),
    includeTools,
    includeReviews,
    limit,
  };
}

function checkedInteger(value, [minimum, maximum], name) {
  if (!Number.isSafeInteger(value) || value < minimum || value > maximum) {
    throw new Refusal(`${name} must be a whole number from ${minimum} to ${maximum}.`);
  }
  return value;
}

function checkedDate(value, name) {
  if (value === undefined || value === null) return undefined;
  const time = typeof value === 'string' ? Date.parse(value) : Number.NaN;
  if (Number.isNaN(time)) throw new Refusal(`${name} must be a date in ISO 8601 form.`);
  return time;
}

function checkedPassageID(value) {
  const refusal = new Refusal('The passage ID is not one that a search returned.');
  if (typeof value !== 'string' || value.length > 128) throw refusal;
  const fields = value.split(':');
  if (fields.length !== 6) throw refusal;
  const [transcriptID, revision, ...numbers] = fields;
  if (!uuidPattern.test(transcriptID) || !revisionPattern.test(revision)) throw refusal;
  if (!numbers.every((number) => digitsPattern.test(number))) throw refusal;
  const [message, block, location, length] = numbers.map(Number);
  const anchor = { transcriptID: transcriptID.toUpperCase(), revision, message, block, location, length };
  for (const [name, [minimum, maximum]] of Object.entries(bounds)) {
    if (anchor[name] < minimum || anchor[name] > maximum) throw refusal;
  }
  return anchor;
}

// ---------------------------------------------------------------------------------------------
// Transcripts and their passages

function transcriptFiles(folders) {
  let names;
  try {
    names = fs.readdirSync(folders.transcripts);
  } catch (error) {
    if (error.code === 'ENOENT') return [];
    throw error;
  }
  const files = [];
  for (const name of names.sort()) {
    const match = transcriptFilePattern.exec(name);
    if (!match || !uuidPattern.test(match[1])) continue;
    files.push({ id: match[1].toUpperCase(), file: path.join(folders.transcripts, name) });
  }
  return files;
}

function readTranscriptFile(file) {
  const bytes = fs.readFileSync(file);
  const transcript = JSON.parse(bytes.toString('utf8'));
  if (!isObject(transcript) || !Array.isArray(transcript.segments) || typeof transcript.title !== 'string') {
    throw new Error('not a transcript');
  }
  return { revision: revisionOf(bytes), transcript };
}

// The transcript's file name is built from a checked UUID only.
function readTranscript(folders, transcriptID) {
  try {
    return readTranscriptFile(path.join(folders.transcripts, `${transcriptID}.json`));
  } catch (error) {
    if (error.code === 'ENOENT') return undefined;
    throw error;
  }
}

function revisionOf(bytes) {
  return createHash('sha256').update(bytes).digest('hex').slice(0, revisionLength);
}

function isChat(transcript) {
  return typeof transcript.source === 'string' && transcript.source.startsWith('agent-');
}

function sourceOf(transcript) {
  return typeof transcript.source === 'string' ? transcript.source : 'meeting';
}

function chatKindOf(transcript) {
  if (!isChat(transcript)) return 'meeting';
  const kind = transcript.agentProvenance?.hierarchy?.kind;
  return typeof kind === 'string' ? kind : 'conversation';
}

// The searchable stretches of a transcript: each block of each passage, or the whole text of a
// passage without blocks. An empty block list counts as none, as the desktop reads links.
function blocksOf(transcript) {
  const blocks = [];
  transcript.segments.forEach((segment, message) => {
    if (!isObject(segment) || typeof segment.text !== 'string') return;
    const text = segment.text;
    const hasBlocks = Array.isArray(segment.agentBlocks) && segment.agentBlocks.length > 0;
    const parts = hasBlocks ? segment.agentBlocks : [{ kind: 'text', location: 0, length: text.length }];
    parts.forEach((part, block) => {
      if (!isObject(part) || !Number.isSafeInteger(part.location) || !Number.isSafeInteger(part.length)) return;
      if (part.location < 0 || part.length < 1 || part.location + part.length > text.length) return;
      const contentKind = toolKinds.has(part.kind) ? 'tool' : 'text';
      blocks.push({ message, block, location: part.location, length: part.length, contentKind, text: text.slice(part.location, part.location + part.length) });
    });
  });
  return blocks;
}

function passageFolder(folders, id) {
  return path.join(folders.passages, id);
}

function writePassages(folders, id, { revision, transcript }, indexTools) {
  const folder = passageFolder(folders, id);
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { mode: 0o700 });
  let passages = 0;
  for (const block of blocksOf(transcript)) {
    if (block.text.trim() === '') continue;
    if (block.contentKind === 'tool' && !indexTools) continue;
    const name = `${block.message}-${block.block}-${block.location}-${block.contentKind}.md`;
    fs.writeFileSync(path.join(folder, name), block.text, { mode: 0o600 });
    passages += 1;
  }
  const hierarchy = transcript.agentProvenance?.hierarchy ?? {};
  return {
    revision,
    title: transcript.title,
    source: sourceOf(transcript),
    date: transcript.startedAt,
    chat: isChat(transcript),
    chatKind: chatKindOf(transcript),
    ...(typeof hierarchy.parentTranscriptID === 'string' ? { parent: hierarchy.parentTranscriptID.toUpperCase() } : {}),
    ...(typeof hierarchy.rootTranscriptID === 'string' ? { root: hierarchy.rootTranscriptID.toUpperCase() } : {}),
    passages,
  };
}

// Transcripts deleted from the library leave the index with their passages.
function forgetMissing(folders, transcripts) {
  let removed = 0;
  for (const name of fs.readdirSync(folders.passages)) {
    if (Object.hasOwn(transcripts, name)) continue;
    fs.rmSync(path.join(folders.passages, name), { recursive: true, force: true });
    removed += 1;
  }
  return removed;
}

function pendingTranscripts(folders, status) {
  let pending = 0;
  for (const { id, file } of transcriptFiles(folders)) {
    const known = status.transcripts[id];
    try {
      if (!known || known.revision !== revisionOf(fs.readFileSync(file))) pending += 1;
    } catch {
      pending += 1;
    }
  }
  return pending;
}

// ---------------------------------------------------------------------------------------------
// Searching

async function findHits(store, query, status, folders) {
  const collections = query.includeTools && status.toolsIndexed ? ['text', 'tools'] : ['text'];
  const revisions = new Map();
  let wanted = Math.max(firstCandidateRound, query.limit * 4);
  for (;;) {
    const candidates = await store.searchLex(query.query, { limit: wanted, collection: collections });
    const hits = [];
    for (const candidate of candidates) {
      const hit = hitOf(candidate, query, status, folders, revisions);
      if (hit) hits.push(hit);
    }
    const exhausted = candidates.length < wanted || wanted >= largestCandidateCount;
    if (hits.length > query.limit || exhausted) {
      return { hits: hits.slice(0, query.limit), truncated: hits.length > query.limit };
    }
    wanted = Math.min(wanted * 4, largestCandidateCount);
  }
}

function hitOf(candidate, query, status, folders, revisions) {
  const place = placeOf(candidate.filepath);
  if (!place) return undefined;
  const entry = status.transcripts[place.transcriptID];
  if (!entry || !matchesFilters(entry, query)) return undefined;
  let text;
  try {
    text = fs.readFileSync(path.join(passageFolder(folders, place.transcriptID), place.file), 'utf8');
  } catch {
    return undefined;
  }
  const match = firstMatch(text, query.query);
  const anchor = {
    transcriptID: place.transcriptID,
    revision: entry.revision,
    message: place.message,
    block: place.block,
    location: place.location + match.start,
    length: Math.min(match.length, bounds.length[1]),
  };
  return {
    id: passageIDOf(anchor),
    title: entry.title,
    excerpt: excerptOf(text, match),
    source: entry.source,
    date: entry.date,
    contentKind: place.contentKind,
    chatKind: entry.chatKind,
    score: candidate.score,
    stale: currentRevision(folders, place.transcriptID, revisions) !== entry.revision,
    anchor,
    ancestors: ancestorsOf(entry, status),
    openURL: openURLOf(anchor),
    matchKind: 'keyword',
  };
}

function placeOf(filepath) {
  const match = /^qmd:\/\/(?:text|tools)\/([^/]+)\/([^/]+)$/.exec(filepath);
  if (!match || !uuidPattern.test(match[1])) return undefined;
  const file = passageFilePattern.exec(match[2]);
  if (!file) return undefined;
  return {
    transcriptID: match[1].toUpperCase(),
    file: match[2],
    message: Number(file[1]),
    block: Number(file[2]),
    location: Number(file[3]),
    contentKind: file[4],
  };
}

function matchesFilters(entry, query) {
  if (query.scope === 'meetings' && entry.chat) return false;
  if (query.scope === 'chats' && !entry.chat) return false;
  if (!query.includeReviews && entry.chatKind === 'internalReview') return false;
  if (query.source !== undefined && entry.source !== query.source) return false;
  const time = Date.parse(entry.date);
  if (query.from !== undefined && !(time >= query.from)) return false;
  if (query.before !== undefined && !(time < query.before)) return false;
  return true;
}

// Where the first word of the query occurs in the passage, in UTF-16 units; the whole passage when
// no word is found as written (the index also matches word forms).
function firstMatch(text, query) {
  const words = query.match(/[\p{L}\p{N}_]+/gu) ?? [];
  let best;
  for (const word of words) {
    const found = new RegExp(escapeRegExp(word), 'iu').exec(text);
    if (found && (!best || found.index < best.start)) best = { start: found.index, length: found[0].length };
  }
  return best ?? { start: 0, length: text.length };
}

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

function excerptOf(text, match) {
  let start = Math.max(0, match.start - excerptRadius);
  let end = Math.min(text.length, match.start + match.length + excerptRadius);
  // Never cut a character in two.
  if (start > 0 && isLowSurrogate(text.charCodeAt(start))) start -= 1;
  if (end < text.length && isLowSurrogate(text.charCodeAt(end))) end += 1;
  const middle = text.slice(start, end).replace(/\s+/g, ' ').trim();
  return `${start > 0 ? '…' : ''}${middle}${end < text.length ? '…' : ''}`;
}

function isLowSurrogate(unit) {
  return unit >= 0xdc00 && unit <= 0xdfff;
}

function currentRevision(folders, transcriptID, revisions) {
  if (!revisions.has(transcriptID)) {
    let revision;
    try {
      revision = revisionOf(fs.readFileSync(path.join(folders.transcripts, `${transcriptID}.json`)));
    } catch {
      revision = undefined;
    }
    revisions.set(transcriptID, revision);
  }
  return revisions.get(transcriptID);
}

function ancestorsOf(entry, status) {
  const ancestors = [];
  for (const id of [entry.root, entry.parent]) {
    const ancestor = id && status.transcripts[id];
    if (!ancestor || ancestors.some((known) => known.id === id)) continue;
    ancestors.push({ id, title: ancestor.title, kind: ancestor.chatKind, source: ancestor.source });
  }
  return ancestors;
}

function passageIDOf(anchor) {
  const { transcriptID, revision, message, block, location, length } = anchor;
  return `${transcriptID}:${revision}:${message}:${block}:${location}:${length}`;
}

function openURLOf(anchor) {
  const { transcriptID, revision, message, block, location, length } = anchor;
  return `tessaryn://transcript/${transcriptID}?revision=${revision}&message=${message}&block=${block}&location=${location}&length=${length}`;
}

// ---------------------------------------------------------------------------------------------
// The index, its status file, its lock and the reader markers

async function loadPackage(modulePath) {
  try {
    return await import(pathToFileURL(path.join(modulePath, packageEntry)).href);
  } catch {
    throw new Refusal('The search package could not be loaded. Reinstall Local Search in Settings.');
  }
}

async function openStore({ modulePath, folders }, loaded) {
  const module = loaded ?? (await loadPackage(modulePath));
  fs.mkdirSync(folders.passages, { recursive: true, mode: 0o700 });
  return module.createStore({
    dbPath: folders.database,
    config: {
      collections: {
        text: { path: folders.passages, pattern: '**/*-text.md' },
        tools: { path: folders.passages, pattern: '**/*-tool.md' },
      },
    },
  });
}

function emptyStatus() {
  return { transcripts: {}, errors: [], toolsIndexed: false };
}

function readStatus(folders) {
  let status;
  try {
    status = JSON.parse(fs.readFileSync(folders.status, 'utf8'));
  } catch {
    return emptyStatus();
  }
  if (!isObject(status) || !isObject(status.transcripts)) return emptyStatus();
  return {
    ...status,
    errors: Array.isArray(status.errors) ? status.errors.filter((error) => typeof error === 'string') : [],
    toolsIndexed: status.toolsIndexed === true,
  };
}

function writeStatus(folders, status) {
  writeAtomically(folders.status, JSON.stringify(status));
}

function writeAtomically(file, text) {
  const temporary = path.join(path.dirname(file), `.${path.basename(file)}.${randomUUID()}.tmp`);
  try {
    fs.writeFileSync(temporary, text, { mode: 0o600, flag: 'wx' });
    fs.renameSync(temporary, file);
  } catch (error) {
    fs.rmSync(temporary, { force: true });
    throw error;
  }
}

function indexBytes(folders) {
  let bytes = 0;
  for (const suffix of ['', '-wal', '-shm']) {
    try {
      bytes += fs.statSync(folders.database + suffix).size;
    } catch {
      // Absent.
    }
  }
  return bytes;
}

function readLock(folders) {
  try {
    const lock = JSON.parse(fs.readFileSync(folders.lock, 'utf8'));
    return isObject(lock) ? lock : { operation: 'index' };
  } catch (error) {
    return error.code === 'ENOENT' ? undefined : { operation: 'index' };
  }
}

function isProcessAlive(pid) {
  if (!Number.isSafeInteger(pid) || pid <= 0) return true;
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code !== 'ESRCH';
  }
}

// The lock file exists exactly while this run changes the index; a lock left by a run that died
// is taken over.
async function withIndexLock(folders, operation, work) {
  fs.mkdirSync(folders.search, { recursive: true, mode: 0o700 });
  const text = JSON.stringify({ pid: process.pid, operation });
  try {
    fs.writeFileSync(folders.lock, text, { mode: 0o600, flag: 'wx' });
  } catch (error) {
    if (error.code !== 'EEXIST' || isProcessAlive(readLock(folders)?.pid)) {
      throw new Refusal('The search index is being updated. Wait for it to finish, then try again.');
    }
    fs.rmSync(folders.lock, { force: true });
    fs.writeFileSync(folders.lock, text, { mode: 0o600, flag: 'wx' });
  }
  return await holding(() => fs.rmSync(folders.lock, { force: true }), work);
}

// A marker appears whole: it is written under a hidden name in the search folder and then moved in.
async function withReaderMarker(folders, work) {
  fs.mkdirSync(folders.readers, { recursive: true, mode: 0o700 });
  fs.mkdirSync(folders.search, { recursive: true, mode: 0o700 });
  const name = `${process.pid}-${randomUUID()}.json`;
  const marker = path.join(folders.readers, name);
  const temporary = path.join(folders.search, `.reader-${name}.tmp`);
  fs.writeFileSync(temporary, JSON.stringify({ pid: process.pid }), { mode: 0o600, flag: 'wx' });
  fs.renameSync(temporary, marker);
  return await holding(() => fs.rmSync(marker, { force: true }), work);
}

// Runs `work` while a claim is held: `release` ends the claim when the work is done, and on an
// interrupted run it is among the cleanups.
async function holding(release, work) {
  cleanups.push(release);
  try {
    return await work();
  } finally {
    cleanups = cleanups.filter((cleanup) => cleanup !== release);
    release();
  }
}

function isObject(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

await main();
