#pragma once

#include <string>

// The thread function of one job: converts the job's source into its destination, reports a
// failure through AfxMessageBox, and marks the job done. `job` is a ConversionJob*.
void ConversionWorker(void* job);

// String `id` with its one "%s" filled with the decoder's text for `rc` ("%%" stands for '%'): the
// text a worker shows for a failure.
std::string DecoderFailureText(unsigned int id, int rc);
