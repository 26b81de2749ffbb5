// Start of the main script: runs last, after every other source file.
/* global */
