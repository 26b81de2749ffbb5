// Customer page: shows the waiting screen until the sales screens send it
// the customer-facing state.
/* global */
'use strict';
