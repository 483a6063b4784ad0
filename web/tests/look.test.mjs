// The look: the board's size and its corner, coordinates, promotion over the
// board, the themes, and panels that fit a phone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TIMEOUT, openPage, closePage, waitForEngine, pageState, drag, squarePoint, boardInWindow } from './helpers.mjs';

const boardWidth = async (page) => (await page.locator('#board').boundingBox()).width;

test('the board fills the window, resizes by its corner, and keeps the size', { timeout: 2 * TIMEOUT }, async () => {
  const session = await openPage({ viewport: { width: 1280, height: 800 } });
  const { page } = session;
  const fitted = await boardWidth(page);
  assert.ok(fitted > 560 && fitted <= 800, `the board takes the window's height: ${fitted} px`);
  const box = await page.locator('#board').boundingBox();
  assert.ok(box.y + box.height <= 800, 'and stays on the screen');
  // Dragged smaller by its corner.
  const handle = await page.locator('#board-resize').boundingBox();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await page.mouse.down();
  await page.mouse.move(handle.x - 150, handle.y - 150, { steps: 5 });
  await page.mouse.up();
  const smaller = await boardWidth(page);
  const expected = fitted - 150 - handle.width / 2;
  assert.ok(Math.abs(smaller - expected) < 2, `dragged to ${smaller} px, not ${expected}`);
  // The pieces follow the new size: a move still goes where it is dragged.
  await drag(page, 'g1', 'f3');
  await page.waitForFunction(() => document.querySelectorAll('#moves .san').length === 2, null, { timeout: TIMEOUT });
  assert.equal((await pageState(page)).moves[0], 'Nf3');
  // Kept for the next visit; a double-click fits it to the window again.
  await page.reload();
  await waitForEngine(page, 1);
  assert.ok(Math.abs((await boardWidth(page)) - smaller) < 1, 'the size is kept');
  await page.locator('#board-resize').dblclick();
  assert.ok(Math.abs((await boardWidth(page)) - fitted) < 1, 'fitted again');
  assert.equal(await page.evaluate(() => localStorage.getItem('varnock-board-size')), null);
  // Legible coordinates (where they stand: the test below).
  const coords = await page.$$eval('#board coords coord', (els) =>
    els.map((e) => ({ size: parseFloat(getComputedStyle(e).fontSize), text: e.textContent })),
  );
  assert.equal(coords.length, 16);
  assert.ok(coords.every((c) => c.size >= 12), `type of ${coords[0].size} px`);
  await closePage(session);
});

test('a promotion is chosen over the board, with piece images', { timeout: TIMEOUT }, async () => {
  const session = await openPage();
  const { page } = session;
  // At the top of the board as the player sees it, and at the bottom of a turned one.
  for (const [fen, from, to, side, flip, choice, san] of [
    ['k7/4P3/8/8/8/8/8/K7 w - - 0 1', 'e7', 'e8', 'w', false, 'n', 'e8=N'],
    ['k7/8/8/8/8/8/4p3/K7 b - - 0 1', 'e2', 'e1', 'b', false, 'r', 'e1=R+'],
    ['k7/4P3/8/8/8/8/8/K7 w - - 0 1', 'e7', 'e8', 'w', true, 'b', 'e8=B'],
  ]) {
    await page.selectOption('#side', side);
    if (flip) await page.click('#flip');
    await page.fill('#fen', fen);
    await page.click('#setup');
    await page.waitForFunction((f) => document.getElementById('fen').value === f, fen, { timeout: TIMEOUT });
    // The page has brought the board back from the set-up fields below it.
    await boardInWindow(page, `set up ${fen}`);
    await drag(page, from, to);
    await page.waitForSelector('#promotion:not([hidden])');
    const choices = await page.$$eval('#promotion .promotion-square', (buttons) =>
      buttons.map((b) => {
        const r = b.getBoundingClientRect();
        return { piece: b.dataset.piece, image: getComputedStyle(b.querySelector('piece')).backgroundImage, x: r.x + r.width / 2, y: r.y + r.height / 2 };
      }),
    );
    assert.deepEqual(choices.map((c) => c.piece), ['q', 'n', 'r', 'b']);
    assert.ok(choices.every((c) => c.image.startsWith('url("data:image/svg')), 'drawn with the board pieces');
    // The queen stands on the promotion square, the others after it in its
    // file, towards the middle, all on the board.
    const target = await squarePoint(page, to);
    const box = await page.locator('#board cg-board').boundingBox();
    const inward = target.y < box.y + box.height / 2 ? 1 : -1;
    const placed = choices.map(
      (c, i) => Math.abs(c.x - target.x) < 2 && Math.abs(c.y - (target.y + (inward * i * box.height) / 8)) < 2,
    );
    assert.deepEqual(placed, [true, true, true, true], JSON.stringify({ target, choices }));
    await page.click(`#promotion .promotion-square[data-piece="${choice}"]`);
    await page.waitForFunction(() => document.querySelectorAll('#moves .san').length >= 1, null, { timeout: TIMEOUT });
    assert.equal((await pageState(page)).moves[0], san);
    assert.equal(await page.isVisible('#promotion'), false);
  }
  // Escape puts the pawn back.
  await page.selectOption('#side', 'w');
  await page.fill('#fen', 'k7/4P3/8/8/8/8/8/K7 w - - 0 1');
  await page.click('#setup');
  await page.waitForFunction(() => document.querySelectorAll('#moves .san').length === 0, null, { timeout: TIMEOUT });
  await drag(page, 'e7', 'e8');
  await page.waitForSelector('#promotion:not([hidden])');
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#promotion'), false);
  assert.deepEqual((await pageState(page)).moves, []);
  assert.equal((await pageState(page)).state, 'your-move');
  await closePage(session);
});

// The set-up fields lie below the board, as far down as a narrow window puts
// them: the board comes back into view, whole, once the position is taken.
test('after Set up from FEN and Load PGN the board is in view, whole, on a desk and on a phone', { timeout: 3 * TIMEOUT }, async () => {
  const fen = 'k7/4P3/8/8/8/8/8/K7 w - - 0 1';
  const pgn = '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *';
  for (const [width, height, phone] of [
    [1100, 820, false],
    [390, 844, true],
    [844, 390, true],
  ]) {
    const session = await openPage({ viewport: { width, height }, hasTouch: phone, isMobile: phone });
    const { page } = session;
    await page.fill('#fen', fen);
    await page.click('#setup');
    await page.waitForFunction((f) => document.getElementById('fen').value === f, fen, { timeout: TIMEOUT });
    await boardInWindow(page, `${width}x${height}, set up from a FEN`);
    await page.fill('#pgn-input', pgn);
    await page.click('#load-pgn');
    await page.waitForFunction(() => document.querySelectorAll('#moves .san').length === 6, null, { timeout: TIMEOUT });
    await boardInWindow(page, `${width}x${height}, a PGN loaded`);
    // A refused FEN leaves the fields where they were, to be mended.
    await page.fill('#fen', 'not a fen');
    await page.locator('#setup').scrollIntoViewIfNeeded();
    const before = (await page.locator('#setup').boundingBox()).y;
    await page.click('#setup');
    assert.match((await pageState(page)).notice, /^Not a usable FEN/);
    const after = (await page.locator('#setup').boundingBox()).y;
    assert.ok(Math.abs(after - before) < 1, `${width}x${height}: the button stays at ${before}, not ${after}`);
    await closePage(session);
  }
});

// Each label beside its file or rank, outside the squares, so that no piece
// stands over it: on a desk, on a phone either way up, the board turned.
test('the coordinates stand beside the board, by their files and ranks, under no piece', { timeout: 3 * TIMEOUT }, async () => {
  const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
  for (const [width, height, flip] of [
    [1100, 820, false],
    [1100, 820, true],
    [390, 844, false],
    [844, 390, true],
  ]) {
    const session = await openPage({ viewport: { width, height }, hasTouch: width < 900, isMobile: width < 900 });
    const { page } = session;
    if (flip) await page.click('#flip');
    await page.evaluate(() => window.scrollTo(0, 0));
    const where = `${width}x${height}${flip ? ', turned' : ''}`;
    const { board, labels, pieces } = await page.evaluate(() => {
      const rect = (e) => e.getBoundingClientRect().toJSON();
      return {
        board: rect(document.querySelector('#board cg-board')),
        labels: [...document.querySelectorAll('#board coords coord')].map((e) => ({ text: e.textContent, kind: e.parentElement.classList.contains('ranks') ? 'rank' : 'file', ...rect(e) })),
        pieces: [...document.querySelectorAll('#board cg-board piece')].map(rect),
      };
    });
    assert.equal(pieces.length, 32, where);
    assert.deepEqual(labels.map((l) => l.text).sort(), [...'12345678abcdefgh'], where);
    const square = board.width / 8;
    for (const label of labels) {
      const under = pieces.filter((p) => overlap(p, label));
      assert.deepEqual(under, [], `${where}: ${label.text} under no piece`);
      assert.ok(label.left >= 0 && label.right <= width, `${where}: ${label.text} in the window`);
      // By its own file or rank, as the board is turned.
      const index = label.kind === 'file' ? label.text.charCodeAt(0) - 97 : 8 - Number(label.text);
      const place = flip ? 7 - index : index;
      const middle = label.kind === 'file' ? (label.left + label.right) / 2 - board.left : (label.top + label.bottom) / 2 - board.top;
      assert.ok(Math.abs(middle - (place + 0.5) * square) < square / 2, `${where}: ${label.text} at ${middle} px, by its ${label.kind}`);
      if (label.kind === 'file') assert.ok(label.top >= board.bottom - 0.5, `${where}: ${label.text} under the board`);
      else assert.ok(label.right <= board.left + 0.5, `${where}: ${label.text} left of the board`);
    }
    await closePage(session);
  }
});

test('light and dark themes follow the system, or the choice kept on the page', { timeout: TIMEOUT }, async () => {
  const background = (page) => page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
  const dark = await openPage({ colorScheme: 'dark' });
  assert.equal(await background(dark.page), 'rgb(27, 26, 24)');
  await dark.page.selectOption('#theme', 'light');
  assert.equal(await background(dark.page), 'rgb(255, 255, 255)');
  await dark.page.reload();
  await waitForEngine(dark.page, 1);
  assert.equal(await background(dark.page), 'rgb(255, 255, 255)', 'the choice is kept');
  await closePage(dark);
  const light = await openPage({ colorScheme: 'light' });
  assert.equal(await background(light.page), 'rgb(255, 255, 255)');
  await closePage(light);
});

test('at 390 px wide every panel fits the screen', { timeout: TIMEOUT }, async () => {
  const session = await openPage({ viewport: { width: 390, height: 844 } });
  const { page } = session;
  const boxes = await page.$$eval('main > section, .panel > *', (els) => els.map((e) => e.getBoundingClientRect().right));
  assert.ok(boxes.every((right) => right <= 390), `rights: ${boxes.join(', ')}`);
  assert.ok((await page.evaluate(() => document.documentElement.scrollWidth)) <= 390);
  const size = await page.$eval('#moves', (e) => parseFloat(getComputedStyle(e).fontSize));
  assert.ok(size >= 14, 'the move list is readable');
  await closePage(session);
});
