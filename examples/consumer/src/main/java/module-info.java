/** A first program using ventrix, as a module of its own. */
module com.example.facts {
    requires com.kel.io.file;
}
