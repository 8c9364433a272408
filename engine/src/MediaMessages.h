// The texts the media jobs show to the user, each in one place: every job that reports the
// condition shows the same words.
#pragma once

namespace media_msg {

inline constexpr char kHardwareBusy[] = "他のアプリケーションでハードウェアが使用されています。";
inline constexpr char kNoDeck[] = "ＤＶ機器が接続されていません。";
inline constexpr char kNoInFrame[] = "キャプチャー開始のＩＮフレームが見つかりません。";
inline constexpr char kNotAvi[] = "ＡＶＩファイルではありません。";
inline constexpr char kCannotUseAvi[] = "このＡＶＩファイルは扱えません。";
inline constexpr char kNotWave[] = "ＷＡＶＥファイルではありません。";
inline constexpr char kCannotUseWave[] = "このＷＡＶＥファイルは扱えません。";
inline constexpr char kSourceMissing[] = "参照元のファイルが見つかりません。";
inline constexpr char kNoRoom[] = "ディスクの空き容量が足りません。";
inline constexpr char kNoMemory[] = "メモリが確保できません。";
inline constexpr char kWriteError[] = "書き込みエラーが発生しました。キャプチャを中止します。";
inline constexpr char kDiskTooSlow[] = "ディスクの転送速度が遅いのでキャプチャを停止します。";
inline constexpr char kWriteFailed[] = "ファイルの書き込みに失敗しました。";
inline constexpr char kNameTooLong[] = "ファイル名が長すぎます。";
// The report at the end of a capture: the timecode of the frames captured, and their count.
inline constexpr char kCapturedTotal[] = "Total Time : %02d:%02d:%02d:%02d [Frame : %ld] captured";
inline constexpr char kMissingMedia[] =
    "プロジェクトで指定されたメディアファイルの一部が見つかりません。\nこれらのファイルを無視して読み込みを続けます。";

}  // namespace media_msg
