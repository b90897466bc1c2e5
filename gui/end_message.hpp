// The box that ends a batch: what converted, what failed and what to know about the rest.
#pragma once

#include <QString>

#include "quenmoor_app.hpp"

struct BatchEnd;

// The counter beside the progress bar once the batch is over: "30 / 52", the same
// figures as the box.
QString end_counter(const BatchEnd& end);

QuenmoorApp::Message end_message(const BatchEnd& end, const QString& out);
