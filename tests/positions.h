#pragma once

// Positions that several suites share: the standard perft positions and the
// castling corners. START_FEN comes from the engine.

// Castling both ways for both sides, pins, en passant and promotions.
inline constexpr const char* KIWIPETE =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
// Rook endgame with en-passant discovered checks.
inline constexpr const char* PERFT_POSITION_3 = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
// Promotions with and without captures, and its colour-mirrored twin.
inline constexpr const char* PERFT_POSITION_4 =
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
inline constexpr const char* PERFT_POSITION_4_MIRRORED =
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1";
inline constexpr const char* PERFT_POSITION_5 = "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";
// Kings and rooks on their home squares: every castling right usable.
inline constexpr const char* CASTLING_CORNERS = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
inline constexpr const char* CASTLING_CORNERS_BLACK = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
