// The game panel: a game's moves as they are played (playMove, afterMove),
// and its buttons: New game, Take back, Resign, Offer a draw, Resume, Hint,
// Play as, Flip board. A new game is played at the level then chosen.
import { newRecord, playOn, truncate, drawOffer } from './game.js';
import { newClock, press, stopClock, resumeClock } from './clock.js';
import { readLevel } from './level.js';
import { now } from './state.js';

const $ = (id) => document.getElementById(id);

// state and its queries; update draws the page, persist keeps it, notice
// tells the player; cancelSearches, send, think, follow, hint and canHint
// are the searches' (searches.js); cancelPromotion the board's,
// positionChanged the position panel's; onFlag and clockControl the clock's.
export function createGamePanel({
  state,
  livePlies,
  viewedPlies,
  gameOver,
  update,
  persist,
  notice,
  cancelSearches,
  send,
  think,
  follow,
  hint,
  canHint,
  cancelPromotion,
  positionChanged,
  onFlag,
  clockControl,
}) {
  // Plays a move on the game; with a clock, the mover's clock stops.
  function playMove(move, by) {
    if (state.clock && !state.analysis && !press(state.clock, now())) {
      onFlag(state.clock.flagged);
      return false;
    }
    if (!playOn(state.record, move, by)) return false;
    if (state.clock && gameOver()) stopClock(state.clock, now());
    return true;
  }

  function afterMove() {
    positionChanged();
    update();
    if (!gameOver()) follow();
    else cancelSearches();
    persist();
  }

  function newGame(fen, loaded = null) {
    cancelSearches();
    state.record = loaded ?? newRecord(fen);
    state.viewPly = null;
    state.review = null;
    state.shown = null;
    state.ending = null;
    state.paused = false;
    state.engineScore = null;
    state.analysisPaused = false;
    cancelPromotion();
    const control = state.analysis ? null : clockControl();
    state.clock = control && !state.record.chess.isGameOver() ? newClock(control, state.record.chess.turn()) : null;
    // A game at another level starts with that level's default for the engine line.
    const level = readLevel(state.settings.elo);
    if (level !== state.gameLevel) state.settings.showLineGame = null;
    state.gameLevel = level;
    send('ucinewgame');
    afterMove();
  }

  function takeBack() {
    if (state.pendingSetup || state.clock) return;
    cancelSearches();
    state.viewPly = null;
    state.ending = null;
    if (state.analysis) {
      truncate(state.record, livePlies() - 1);
    } else {
      // Back to the last position where it was the player's turn.
      do {
        truncate(state.record, livePlies() - 1);
      } while (state.record.chess.turn() !== state.userColor && livePlies() > 0);
    }
    state.shown = null;
    state.analysisPaused = false;
    afterMove();
  }

  function endGame(ending) {
    if (state.analysis || gameOver()) return;
    state.ending = ending;
    if (state.clock) stopClock(state.clock, now());
    cancelSearches();
    cancelPromotion();
    positionChanged();
    update();
    persist();
  }

  function offerDraw() {
    if (state.analysis || gameOver() || state.paused) return;
    const answer = drawOffer(state.record, state.engineScore);
    if (answer.accept) endGame({ agreed: true });
    notice(answer.text);
  }

  function resumeGame() {
    if (!state.paused) return;
    state.paused = false;
    if (state.clock) resumeClock(state.clock, now());
    update();
    think();
    persist();
  }

  function wire() {
    $('side').value = state.userColor;
    $('side').addEventListener('change', () => {
      state.userColor = $('side').value;
      state.orientation = state.userColor === 'w' ? 'white' : 'black';
      if (state.search?.kind === 'play') cancelSearches();
      positionChanged();
      update();
      if (!state.analysis && !gameOver()) think();
      persist();
    });
    $('new-game').addEventListener('click', () => newGame(undefined));
    $('take-back').addEventListener('click', takeBack);
    $('resign').addEventListener('click', () => endGame({ resigned: state.userColor }));
    $('offer-draw').addEventListener('click', offerDraw);
    $('resume').addEventListener('click', resumeGame);
    $('hint').addEventListener('click', hint);
    $('flip').addEventListener('click', () => {
      state.orientation = state.orientation === 'white' ? 'black' : 'white';
      cancelPromotion();
      update();
      persist();
    });
  }

  // The buttons a game allows now.
  function draw() {
    const live = viewedPlies() === livePlies();
    const over = gameOver();
    const inGame = !state.analysis && !over && !state.pendingSetup;
    $('resign').disabled = !inGame || livePlies() === 0;
    $('offer-draw').disabled = !inGame || state.paused || livePlies() === 0;
    $('resume').hidden = !state.paused;
    $('hint').disabled = !canHint() || !live;
    $('take-back').disabled = livePlies() === 0 || !!state.pendingSetup || !!state.clock;
  }

  return { wire, draw, playMove, afterMove, newGame };
}
