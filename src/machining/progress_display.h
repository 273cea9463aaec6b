#pragma once
// The progress display of a running machining computation on the main
// window: the bar ProgressBar1, the percentage in Text5 beside it and the
// name of the step in Text4. Every phase of a job (path generation, final
// assembly, trajectory check, the job's end) goes through these.

namespace machining {

// Places the bar and the percentage box where a tool path shows them and
// makes the three controls visible, the percentage at "  0 %".
void place_progress();
// Sets the bar to `percent` and Text5 to the whole percentage and " %".
void show_progress(double percent);
// Puts text number `text` into Text4.
void show_step(int text);
// Hides Text4, the bar and Text5 (the end of a job).
void hide_progress();

}  // namespace machining
