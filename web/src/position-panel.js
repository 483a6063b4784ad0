// The position panel: a position set up from a FEN, a game loaded from PGN
// (one of several pasted at once), and the game or the position copied out.
// A set-up counts once the engine has taken it (acceptSetup, on its readyok).
import { validateFen } from 'chess.js';
import { newRecord, fenAt, positionCommand, playerNames } from './game.js';
import { timeControlTag } from './clock.js';
import { readPgn, gameSummary, writePgn, RESULTS } from './pgn.js';
import { levelTags } from './level.js';
import { revealBoard } from './layout.js';

const $ = (id) => document.getElementById(id);

// state and its queries; update draws the page, notice tells the player;
// cancelSearches and send speak to the engine (searches.js); newGame starts
// the game set up (game-panel.js).
export function createPositionPanel({ state, viewedPlies, result, update, notice, cancelSearches, send, newGame }) {
  // The engine has its own checks; a position counts once it has taken it.
  function proposeSetup(startFen, record, what) {
    cancelSearches();
    state.pendingSetup = { startFen, record, what };
    send('ucinewgame');
    send(positionCommand(startFen, record.plies.map((p) => p.lan)));
    send('isready');
    update();
  }

  function setupFromFen() {
    const fen = $('fen').value.trim().replace(/\s+/g, ' ');
    const check = validateFen(fen);
    if (!check.ok) {
      notice(`Not a usable FEN: ${check.error}`);
      return;
    }
    proposeSetup(fen, newRecord(fen), 'FEN');
  }

  function acceptSetup() {
    const { startFen, record } = state.pendingSetup;
    state.pendingSetup = null;
    newGame(startFen, record);
    revealBoard($('board-wrap'), $('status'));
  }

  function loadPgn() {
    const text = $('pgn-input').value.trim();
    showGameList(null);
    if (!text) {
      notice('Paste a game in PGN first.');
      return;
    }
    const read = readPgn(text);
    if (read.error) {
      notice(`Not a usable PGN: ${read.error}.`);
      return;
    }
    if (read.games.length === 1) loadPgnGame(read.games[0]);
    else {
      showGameList(read.games);
      notice(`The text holds ${read.games.length} games: choose one below.`);
    }
  }

  function loadPgnGame(game) {
    if (game.error) {
      notice(`Not a usable PGN: ${game.error}.`);
      return;
    }
    // The game whole: its comments, NAGs and variations, and its tags.
    proposeSetup(game.startFen, game.record, 'PGN');
  }

  function showGameList(games) {
    state.pgnGames = games;
    const list = $('pgn-games');
    list.replaceChildren();
    list.hidden = !games;
    for (const [i, game] of (games ?? []).entries()) {
      const item = document.createElement('li');
      const choose = document.createElement('button');
      choose.type = 'button';
      choose.textContent = gameSummary(game, i);
      choose.disabled = !!game.error;
      choose.addEventListener('click', () => {
        showGameList(null);
        loadPgnGame(game);
      });
      item.append(choose);
      list.append(item);
    }
  }

  async function copyText(text, what) {
    const area = $('export');
    area.hidden = false;
    area.value = text;
    try {
      await navigator.clipboard.writeText(text);
      notice(`${what} copied to the clipboard.`);
    } catch {
      area.select();
      notice(`${what} is in the box below; copy it from there.`);
    }
  }

  function pgnText() {
    const ended = result();
    const record = state.record;
    const imported = record.tags;
    const names = playerNames(record, state.userColor);
    const control = state.clock?.control;
    // A game read from PGN keeps its own tags; the page's result stands where it has one.
    const outcome = ended?.pgn || (imported && RESULTS.has(imported.Result) ? imported.Result : '*');
    const tags = imported
      ? { ...imported, Result: outcome }
      : {
          Event: control ? `Game on the clock (${timeControlTag(control)})` : state.analysis ? 'Analysis' : 'Casual game',
          Site: 'Varnock in the browser',
          Date: new Date().toISOString().slice(0, 10).replaceAll('-', '.'),
          Round: '-',
          White: names.w,
          Black: names.b,
          Result: outcome,
          TimeControl: timeControlTag(control),
          Termination: ended?.termination || 'unterminated',
          ...levelTags(state.gameLevel, names),
        };
    return writePgn({ startFen: record.startFen, root: record.root, tags, result: outcome });
  }

  // A notice is about the position or the action it follows: a new position
  // takes it away, and the copied text with it.
  function positionChanged() {
    notice('');
    $('export').hidden = true;
    $('export').value = '';
  }

  function wire() {
    $('setup').addEventListener('click', setupFromFen);
    $('fen').addEventListener('keydown', (event) => {
      if (event.key === 'Enter') setupFromFen();
    });
    $('copy-fen').addEventListener('click', () => copyText(fenAt(state.record, viewedPlies()), 'FEN'));
    $('copy-pgn').addEventListener('click', () => copyText(pgnText(), 'PGN'));
    $('load-pgn').addEventListener('click', loadPgn);
  }

  // The FEN field shows the board's position, but while one is typed there.
  function draw() {
    if (document.activeElement !== $('fen')) $('fen').value = fenAt(state.record, viewedPlies());
  }

  return { wire, draw, acceptSetup, positionChanged };
}
