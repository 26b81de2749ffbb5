// Who is signed in: the operator every folder reads, set by the sign-in
// glue of access/, and whether the sign-in screen is up.

let currentUser = null;
let loginActive = false;
