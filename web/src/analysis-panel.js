// The analysis panel: the Analysis switch, Stop and Go on, Show engine line,
// and the thinking panel, which shows what the search on show says (onInfo):
// its counts, its lines and their arrows, and the graph under them. In a
// game at a level the scores stay hidden as the line does, till it ends.
import { takeInfo, panelView, drawPanel, throttle } from './analysis.js';
import { fenAt, positionName } from './game.js';
import { showsLineByDefault, isLimited } from './level.js';

const $ = (id) => document.getElementById(id);
// While the engine searches, the panel is drawn at most this often (ms).
const PANEL_INTERVAL = 250;

// state and its queries; update draws the page, persist keeps it, notice
// tells the player; cancelSearches, follow and stopThinking drive the
// searches (searches.js); cancelPromotion and drawArrows are the board's,
// recordEval and drawGraphNow the graph's (record-panel.js), drawEvalBar the
// evaluation bar's (review-panel.js).
export function createAnalysisPanel({
  state,
  livePlies,
  viewedPlies,
  clockGameOn,
  gameOver,
  update,
  persist,
  notice,
  cancelSearches,
  follow,
  stopThinking,
  cancelPromotion,
  drawArrows,
  recordEval,
  drawGraphNow,
  drawEvalBar,
}) {
  function setAnalysis(on) {
    if (on && clockGameOn()) {
      $('analysis').checked = false;
      notice('A game on the clock is under way: resign or offer a draw first, then analyse.');
      return;
    }
    state.analysis = on;
    state.analysisPaused = false;
    state.paused = false;
    cancelSearches();
    cancelPromotion();
    // A finished clock game keeps its clocks on show until analysis starts.
    if (on) state.clock = null;
    update();
    follow();
    persist();
  }

  // Whether the engine's moves are on show: a switch for analysis and one for
  // games; a game's is off by default at a limited level (level.js).
  function showLine() {
    const s = state.settings;
    if (state.analysis) return s.showLineAnalysis;
    return s.showLineGame ?? showsLineByDefault(state.gameLevel, s.mode, !!state.clock);
  }

  // A hint the player asked for is shown whatever the switch says.
  const linesOnShow = () => state.shown?.kind === 'hint' || showLine();
  // The scores (the panel's, the graph, the evaluation bar) with the line,
  // or wherever no game at a level goes on.
  const scoresOnShow = () => linesOnShow() || state.analysis || !isLimited(state.gameLevel) || gameOver();

  function onInfo(search, info) {
    const { rank, shown } = takeInfo(search, info);
    if (rank === 1 && search.kind === 'analysis' && search.ply > 0 && search.ply <= livePlies()) {
      if (fenAt(state.record, search.ply) === search.fen) recordEval(search.ply, info.score, search.fen.split(' ')[1] === 'w', info.wdl);
    }
    if (search !== state.shown) return;
    // A search's first lines are drawn in the next frame (a step's answer); the rest are spaced.
    if (shown && !search.drawn) {
      search.drawn = true;
      panelSoon.soon();
    } else panelSoon.request();
  }

  const panelElements = () => ({
    depth: $('info-depth'),
    score: $('info-score'),
    nodes: $('info-nodes'),
    speed: $('info-speed'),
    best: $('info-best'),
    lines: $('info-lines'),
  });

  // The thinking panel, its arrows and the graph: drawn with every change of
  // the page, and during a search at most every PANEL_INTERVAL ms.
  function drawThinking() {
    panelSoon.cancel();
    const shown = state.shown;
    drawPanel(panelElements(), panelView(shown, { showLine: linesOnShow(), showScore: scoresOnShow() }));
    const plies = viewedPlies();
    const here = shown && shown.fen === fenAt(state.record, plies);
    const label = $('info-for');
    const what = shown?.kind === 'hint' ? 'A hint at' : 'At';
    const text = !shown ? '' : here ? `${what} ${positionName(state.record, shown.ply)}` : 'Another position than the board’s';
    if (label.textContent !== text) label.textContent = text;
    label.closest('.thinking').classList.toggle('elsewhere', !!shown && !here);
    drawArrows();
    drawGraphNow();
    drawEvalBar();
  }
  const panelSoon = throttle(() => drawThinking(), PANEL_INTERVAL);

  function wire() {
    $('analysis').addEventListener('change', () => setAnalysis($('analysis').checked));
    $('show-line').addEventListener('change', () => {
      state.settings[state.analysis ? 'showLineAnalysis' : 'showLineGame'] = $('show-line').checked;
      drawThinking();
      persist();
    });
    $('stop').addEventListener('click', stopThinking);
  }

  // The panel's heading, Stop or Go on, and the two switches.
  function drawControls() {
    const hinting = state.search?.kind === 'hint';
    const searching = state.search !== null;
    $('indicator').classList.toggle('active', searching);
    const doing = { analysis: 'Varnock is analysing', hint: 'Varnock is finding a hint', play: 'Varnock is thinking', review: 'Varnock is reviewing the game' };
    $('engine-state').textContent = searching ? doing[state.search.kind] : 'Varnock';
    document.body.dataset.hint = hinting ? 'searching' : state.shown?.kind === 'hint' ? 'shown' : '';
    const stop = $('stop');
    const canResume = state.analysis && state.analysisPaused;
    stop.disabled = !searching && !canResume;
    stop.textContent = canResume && !searching ? 'Go on' : 'Stop';
    const reviewing = state.search?.kind === 'review';
    stop.title = reviewing ? 'Stop the review' : state.analysis ? 'Stop or go on with the analysis' : hinting ? 'Stop the hint' : 'Play the best move found so far';
    const analysisBox = $('analysis');
    analysisBox.checked = state.analysis;
    analysisBox.disabled = clockGameOn();
    analysisBox.closest('label').title = clockGameOn()
      ? 'A game on the clock is under way: resign or offer a draw first'
      : 'Varnock does not reply; it analyses the position on the board';
    $('show-line').checked = showLine();
  }

  return { wire, drawControls, drawThinking, onInfo, linesOnShow, scoresOnShow };
}
